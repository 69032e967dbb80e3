#include "profile/Profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>
#include <cmath>
#include <optional>

#include "places/PlaceLookup.h"
#include "places/PlaceStorePaths.h"

namespace jizdomat {

namespace {

const QString kSection = QStringLiteral("JizdomatMini");
const QString kLastXlsFile = QStringLiteral("LastXLSFile");
const QString kOsmUrl = QStringLiteral("NominatimOsmUrl");
const QString kMapQuestUrl = QStringLiteral("NominatimMapQuestUrl");
const QString kLookupDeadline = QStringLiteral("LookupDeadlineSeconds");
const QString kPlaceReuseMeters = QStringLiteral("PlaceReuseMeters");
const QString kDriver = QStringLiteral("Driver");
const QString kVehicle = QStringLiteral("Vehicle");
const QString kDefaultTripKind = QStringLiteral("DefaultTripKind");
const QString kOfflinePlacesFile = QStringLiteral("OfflinePlacesFile");
const QString kWorkHours = QStringLiteral("WorkHours");
const QString kReviewTrips = QStringLiteral("ReviewTrips");

QString Key(const QString& name)
{
    return kSection + '/' + name;
}

void ReadIfSet(const QSettings& settings, const QString& name, std::string& value)
{
    const QString stored = settings.value(Key(name)).toString();
    if (!stored.isEmpty())
        value = stored.toStdString();
}

// A text as typed into the profile: QSettings reads "5,90" or "Dvořák, Jan"
// as a list of the parts between the commas, without the spaces around them;
// `comma` joins them again (a rate's decimal comma, a name's ", ").
QString StoredText(const QSettings& settings, const QString& name, const QString& comma)
{
    const QVariant value = settings.value(Key(name));
    return value.typeId() == QMetaType::QStringList ? value.toStringList().join(comma) : value.toString();
}

std::string ReadText(const QString& application, const QString& name)
{
    const QSettings settings(QStringLiteral("KORDEX"), application);
    return StoredText(settings, name, QStringLiteral(", ")).toStdString();
}

// The line QSettings writes for one value, so that QSettings reads the very
// text back: quoted where it holds a comma, escaped where it must be.
std::optional<QByteArray> IniLine(const QString& name, const QString& text)
{
    const QTemporaryDir scratch;
    if (!scratch.isValid())
        return std::nullopt;
    const QString path = scratch.filePath(QStringLiteral("value.ini"));
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(Key(name), text);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The file holds the section and this one value, its key escaped as
    // QSettings escapes it ("BookVehicles\\%252F…" for a key with a slash).
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.startsWith('[') && line.indexOf('=') > 0)
            return line;
    return std::nullopt;
}

// Sets one value and leaves every other line of the profile as the user wrote
// it. QSettings would write the whole file anew from what it read: a
// hand-written "KmRate=5,90" would come back as the list "5, 90". So the
// value's line is replaced, or added at the end of its section, and the file
// is replaced whole. (GLib's key file would do it, but takes no ";" comments.)
bool WriteOneValue(const QString& profile, const QString& name, const QString& text)
{
    const std::optional<QByteArray> value = IniLine(name, text);
    if (!value || !QDir().mkpath(QFileInfo(profile).absolutePath()))
        return false;
    QByteArray old;
    if (QFile file(profile); file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return false;
        old = file.readAll();
    }
    QList<QByteArray> lines = old.split('\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    const QByteArray header = '[' + kSection.toUtf8() + ']';
    const QByteArray key = value->left(value->indexOf('=')).trimmed();
    qsizetype section = -1;    // the section's header line
    qsizetype afterKeys = -1;  // the line after the section's last value
    bool inSection = false;
    bool replaced = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.startsWith('[')) {
            inSection = line == header;
            if (inSection && section < 0)
                section = i;
            continue;
        }
        if (!inSection || line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        afterKeys = i + 1;
        const qsizetype equals = line.indexOf('=');
        if (equals > 0 && line.left(equals).trimmed() == key) {
            lines[i] = *value;
            replaced = true;
        }
    }
    if (!replaced) {
        if (section < 0) {
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines.append(QByteArray());
            lines.append(header);
            section = lines.size() - 1;
        }
        lines.insert(afterKeys >= 0 ? afterKeys : section + 1, *value);
    }
    QSaveFile file(profile);
    return file.open(QIODevice::WriteOnly) && file.write(lines.join('\n') + '\n') >= 0 && file.commit();
}

void WriteText(const QString& application, const QString& name, const std::string& text)
{
    // The profile is an INI file (QSettings' native format here).
    QSettings settings(QStringLiteral("KORDEX"), application);
    if (WriteOneValue(settings.fileName(), name, QString::fromStdString(text)))
        return;
    // The value's own line could not be written (no scratch folder, a profile
    // that cannot be read): QSettings writes the whole profile as it reads it,
    // so the value is kept all the same.
    settings.setValue(Key(name), QString::fromStdString(text));
}

// A number as people write it here: "5,90" as well as "5.90". Nothing when
// unset or empty; `valid` says whether the text read as a number.
std::optional<double> StoredNumber(const QSettings& settings, const QString& name, bool& valid)
{
    const QString text = StoredText(settings, name, QStringLiteral(",")).trimmed();
    valid = true;
    if (text.isEmpty())
        return std::nullopt;
    const double value = QString(text).replace(',', '.').toDouble(&valid);
    valid = valid && std::isfinite(value);
    return valid ? std::optional<double>(value) : std::nullopt;
}

void ReadRate(const QSettings& settings, const QString& name, std::optional<double>& rate, std::string& badKey)
{
    bool valid = false;
    const std::optional<double> value = StoredNumber(settings, name, valid);
    if (value && *value >= 0)
        rate = value;
    else if ((!valid || value) && badKey.empty())
        badKey = name.toStdString();
}

}  // namespace

std::string ReadLastXlsFile(const QString& application)
{
    const QSettings settings(QStringLiteral("KORDEX"), application);
    return settings.value(Key(kLastXlsFile)).toString().toStdString();
}

void WriteLastXlsFile(const QString& application, const std::string& path)
{
    WriteText(application, kLastXlsFile, path);
}

NominatimServers ReadNominatimServers(const QString& application)
{
    const QSettings settings(QStringLiteral("KORDEX"), application);
    NominatimServers servers;
    ReadIfSet(settings, kOsmUrl, servers.strOsmBaseUrl);
    ReadIfSet(settings, kMapQuestUrl, servers.strMapQuestBaseUrl);
    bool valid = false;
    const std::optional<double> seconds = StoredNumber(settings, kLookupDeadline, valid);
    if (seconds && *seconds > 0 && *seconds <= 3600)
        servers.nLookupDeadlineMs = static_cast<long>(*seconds * 1000);
    return servers;
}

double ReadPlaceReuseMeters(const QString& application)
{
    const QSettings settings(QStringLiteral("KORDEX"), application);
    bool valid = false;
    const std::optional<double> meters = StoredNumber(settings, kPlaceReuseMeters, valid);
    return meters && *meters >= 0 ? *meters : kDefaultPlaceReuseMeters;
}

std::string ReadDriver(const QString& application)
{
    return ReadText(application, kDriver);
}

void WriteDriver(const QString& application, const std::string& driver)
{
    WriteText(application, kDriver, driver);
}

std::string ReadVehicle(const QString& application)
{
    return ReadText(application, kVehicle);
}

void WriteVehicle(const QString& application, const std::string& vehicle)
{
    WriteText(application, kVehicle, vehicle);
}

LoadSettings ReadLoadSettings(const QString& application, std::string& warning, std::string& error)
{
    LoadSettings settings;
    settings.servers = ReadNominatimServers(application);
    settings.strPlaceCachePath = DefaultPlaceCachePath();
    settings.strNamedPlacesPath = DefaultNamedPlacesPath();
    settings.dPlaceReuseMeters = ReadPlaceReuseMeters(application);
    settings.strDriver = ReadDriver(application);
    settings.defaultTripKind = ReadDefaultTripKind(application, warning);
    settings.workHours = ReadWorkHours(application, error);
    return settings;
}

TripKind ReadDefaultTripKind(const QString& application, std::string& warning)
{
    const std::string name = ReadText(application, kDefaultTripKind);
    TripKind kind = TripKind::None;
    if (!TripKindFromName(name, kind))
        warning = "The profile value DefaultTripKind \"" + name +
                  "\" is neither business nor private; trips without a kind stay without one.";
    return kind;
}

std::optional<WorkHours> ReadWorkHours(const QString& application, std::string& error)
{
    // A comma makes the value a list to QSettings; joined again, the parse judges the text as typed.
    const std::string text = ReadText(application, kWorkHours);
    if (QString::fromStdString(text).trimmed().isEmpty())
        return std::nullopt;
    std::optional<WorkHours> hours = ParseWorkHours(text);
    if (!hours)
        error = "The profile value WorkHours \"" + text +
                "\" cannot be read; write it as \"Po-Pá 7:00-17:00\" or \"Po-Čt 7:00-15:30; Pá 7:00-12:00\".";
    return hours;
}

bool ReadReviewTrips(const QString& application)
{
    const QSettings settings(QStringLiteral("KORDEX"), application);
    return settings.value(Key(kReviewTrips), true).toBool();
}

void WriteReviewTrips(const QString& application, bool review)
{
    WriteText(application, kReviewTrips, review ? "true" : "false");
}

QByteArray ReadWindowState(const QString& application, const QString& name)
{
    return QByteArray::fromBase64(QByteArray::fromStdString(ReadText(application, name)));
}

void WriteWindowState(const QString& application, const QString& name, const QByteArray& state)
{
    WriteText(application, name, state.toBase64().toStdString());
}

ReimbursementRates ReadReimbursementRates(const QString& application, std::string& badKey)
{
    const QSettings settings(QStringLiteral("KORDEX"), application);
    ReimbursementRates rates;
    ReadRate(settings, QStringLiteral("KmRate"), rates.kmRate, badKey);
    ReadRate(settings, QStringLiteral("FuelConsumption"), rates.fuelConsumption, badKey);
    ReadRate(settings, QStringLiteral("FuelPrice"), rates.fuelPrice, badKey);
    return rates;
}

bool ReadFuel(const QString& application, Fuel& fuel)
{
    fuel = Fuel::Unset;
    return FuelFromName(QString::fromStdString(ReadText(application, QStringLiteral("Fuel"))).trimmed().toStdString(),
                        fuel);
}

bool ReadVehicleUse(const QString& application, VehicleUse& use)
{
    const QString name = QString::fromStdString(ReadText(application, QStringLiteral("VehicleUse"))).trimmed();
    use = name == QStringLiteral("company-car") ? VehicleUse::CompanyCar : VehicleUse::EmployeeCar;
    return name.isEmpty() || name == QStringLiteral("employee-car") || name == QStringLiteral("company-car");
}

std::string ReadCompany(const QString& application)
{
    return ReadText(application, QStringLiteral("Company"));
}

std::string ReadCompanyId(const QString& application)
{
    return QString::fromStdString(ReadText(application, QStringLiteral("CompanyId"))).trimmed().toStdString();
}

namespace {

// "BookVehicles/" and the book's absolute path, percent-encoded: a path's
// slashes would otherwise nest groups.
QString BookVehicleKey(const std::string& bookPath)
{
    const QString path = QFileInfo(QString::fromStdString(bookPath)).absoluteFilePath();
    return QStringLiteral("BookVehicles/") + QString::fromLatin1(QUrl::toPercentEncoding(path));
}

}  // namespace

std::string ReadBookVehicle(const QString& application, const std::string& bookPath)
{
    const std::string own = ReadText(application, BookVehicleKey(bookPath));
    return own.empty() ? ReadVehicle(application) : own;
}

void WriteBookVehicle(const QString& application, const std::string& bookPath, const std::string& vehicle)
{
    WriteText(application, BookVehicleKey(bookPath), vehicle);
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
