#include "viewer/RouteViewer.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace jizdomat {
namespace {

struct Viewer {
    const char* program;
    const char* firstArgument;  // before the file, or null
};

// In order of preference: Google Earth itself, then the freedesktop open service.
const Viewer kViewers[] = {
    {"google-earth-pro", nullptr},
    {"xdg-open", nullptr},
    {"gio", "open"},
};

}  // namespace

ViewerResult ShowRouteInViewer(const std::string& kmlPath)
{
    // An absolute path can't be taken for an option by the viewer.
    const QString file = QFileInfo(QString::fromStdString(kmlPath)).absoluteFilePath();
    for (const Viewer& viewer : kViewers) {
        const QString program = QStandardPaths::findExecutable(viewer.program);
        if (program.isEmpty())
            continue;
        QStringList arguments;
        if (viewer.firstArgument)
            arguments << viewer.firstArgument;
        arguments << file;
        if (QProcess::startDetached(program, arguments))
            return ViewerResult::Shown;
    }
    return ViewerResult::NoViewer;
}

}  // namespace jizdomat
