/*
 * Builds the path in the platform's local data folder, or in its cache folder when Qt names none,
 * creating the folder first.
 */
#include "viewer/DefaultRoutePath.h"

#include <QDir>
#include <QStandardPaths>

namespace jizdomat {

std::string DefaultRouteKmlPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir().mkpath(folder);
    return QDir(folder).filePath("TEST.KML").toStdString();
}

}  // namespace jizdomat
