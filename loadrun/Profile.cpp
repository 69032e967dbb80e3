/*
 * Reads and writes the program's stored settings through QSettings and puts a built-in value in
 * place of what is unset or out of range. Each function opens its own QSettings for the
 * application name it is given, so a value is found again only under the name it was written with.
 * All keys go through Key, which puts them in one section.
 */
#include "loadrun/Profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <cmath>

#include "geocoding/PlaceLookup.h"

namespace jizdomat {

namespace {

const QString kSection = QStringLiteral("JizdomatMini");
const QString kLastXlsFile = QStringLiteral("LastXLSFile");
const QString kOsmUrl = QStringLiteral("NominatimOsmUrl");
const QString kMapQuestUrl = QStringLiteral("NominatimMapQuestUrl");
const QString kLookupDeadline = QStringLiteral("LookupDeadlineSeconds");
const QString kPlaceReuseMeters = QStringLiteral("PlaceReuseMeters");
const QString kOfflinePlacesFile = QStringLiteral("OfflinePlacesFile");

QString Key(const QString& name)
{
    return kSection + '/' + name;
}

// Leaves `value` alone when the key is missing or stored empty, so the caller puts the default in
// first, and an empty entry cannot clear it.
void ReadIfSet(const QSettings& settings, const QString& name, std::string& value)
{
    const QString stored = settings.value(Key(name)).toString();
    if (!stored.isEmpty())
        value = stored.toStdString();
}

}  // namespace

std::string ReadLastXlsFile(const QString& application)
{
    const QSettings settings(QStringLiteral("KORDEX"), application);
    return settings.value(Key(kLastXlsFile)).toString().toStdString();
}

void WriteLastXlsFile(const QString& application, const std::string& path)
{
    QSettings settings(QStringLiteral("KORDEX"), application);
    settings.setValue(Key(kLastXlsFile), QString::fromStdString(path));
}

NominatimServers ReadNominatimServers(const QString& application)
{
    const QSettings settings(QStringLiteral("KORDEX"), application);
    NominatimServers servers;
    ReadIfSet(settings, kOsmUrl, servers.strOsmBaseUrl);
    ReadIfSet(settings, kMapQuestUrl, servers.strMapQuestBaseUrl);
    bool valid = false;
    const double seconds = settings.value(Key(kLookupDeadline)).toDouble(&valid);
    // A missing or non-numeric entry leaves `valid` false, and NaN fails the comparisons, so the
    // default stays; 2.5 becomes 2500 ms.
    if (valid && seconds > 0 && seconds <= 3600)
        servers.nLookupDeadlineMs = static_cast<long>(seconds * 1000);
    return servers;
}

double ReadPlaceReuseMeters(const QString& application)
{
    const QSettings settings(QStringLiteral("KORDEX"), application);
    bool ok = false;
    const double meters = settings.value(Key(kPlaceReuseMeters)).toDouble(&ok);
    // Infinity would pass the test for 0 or more, hence isfinite; 0 itself is kept.
    return ok && std::isfinite(meters) && meters >= 0 ? meters : kDefaultPlaceReuseMeters;
}

std::string OfflinePlacesPath(const QString& application)
{
    const QSettings settings(QStringLiteral("KORDEX"), application);
    std::string path =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + "/" JM_OFFLINE_PLACES_FROM_BIN).toStdString();
    ReadIfSet(settings, kOfflinePlacesFile, path);
    return path;
}

}  // namespace jizdomat
