#include "profile/Profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>
#include <cmath>
#include <optional>

#include "places/PlaceLookup.h"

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

void WriteText(const QString& application, const QString& name, const std::string& text)
{
    QSettings settings(QStringLiteral("KORDEX"), application);
    settings.setValue(Key(name), QString::fromStdString(text));
}

// A rate as people write it here: "5,90" as well as "5.90".
void ReadRate(const QSettings& settings, const QString& name, std::optional<double>& rate, std::string& badKey)
{
    const QString text = StoredText(settings, name, QStringLiteral(",")).trimmed();
    if (text.isEmpty())
        return;
    bool ok = false;
    const double value = QString(text).replace(',', '.').toDouble(&ok);
    if (ok && std::isfinite(value) && value >= 0)
        rate = value;
    else if (badKey.empty())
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
    if (valid && seconds > 0 && seconds <= 3600)
        servers.nLookupDeadlineMs = static_cast<long>(seconds * 1000);
    return servers;
}

double ReadPlaceReuseMeters(const QString& application)
{
    const QSettings settings(QStringLiteral("KORDEX"), application);
    bool ok = false;
    const double meters = settings.value(Key(kPlaceReuseMeters)).toDouble(&ok);
    return ok && std::isfinite(meters) && meters >= 0 ? meters : kDefaultPlaceReuseMeters;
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

TripKind ReadDefaultTripKind(const QString& application, std::string& warning)
{
    const std::string name = ReadText(application, kDefaultTripKind);
    TripKind kind = TripKind::None;
    if (!TripKindFromName(name, kind))
        warning = "The profile value DefaultTripKind \"" + name +
                  "\" is neither business nor private; trips without a kind stay without one.";
    return kind;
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
