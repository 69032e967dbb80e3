// The program's stored settings: the trip-book path chosen in the dialog, the
// two Nominatim base URLs a user may set instead of the public servers and the
// reuse distance of the place cache.
// They live under organisation "KORDEX", the given application name, section
// "JizdomatMini". A value written replaces its own line alone: every other line
// stays as the user wrote it. Every number takes a decimal comma or point.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>

#include "loadrun/LoadRun.h"
#include "loadrun/WorkHours.h"
#include "nominatim/NominatimServers.h"
#include "tripbook/TravelRates.h"
#include "records/TripKind.h"

namespace jizdomat {

std::string ReadLastXlsFile(const QString& application);
void WriteLastXlsFile(const QString& application, const std::string& path);

// The defaults of NominatimServers, each replaced by its profile value when set
// (the lookup deadline "LookupDeadlineSeconds", up to an hour, "2,5" as well as "2.5").
NominatimServers ReadNominatimServers(const QString& application);

// "PlaceReuseMeters": how far from a cached place a position may lie and still
// take its address (0: only the very same position). 30 when unset or not a
// number of 0 or more.
double ReadPlaceReuseMeters(const QString& application);

// "Driver" and "Vehicle" (its registration plate): written by the dialog's
// summary window, read by the Load (column S) and the report. Empty when unset.
std::string ReadDriver(const QString& application);
void WriteDriver(const QString& application, const std::string& driver);
std::string ReadVehicle(const QString& application);
void WriteVehicle(const QString& application, const std::string& vehicle);

// "DefaultTripKind": the kind of a trip whose named places say none, business,
// private or empty. Another value sets `warning` (one line naming it) and
// counts as empty.
TripKind ReadDefaultTripKind(const QString& application, std::string& warning);

// "WorkHours" ("Po-Pá 7:00-17:00", WorkHours.h): nothing when unset or empty.
// A text that cannot be read sets `error` (one line naming the key and the
// text) and gives nothing: the caller ends there, never guessing the hours.
std::optional<WorkHours> ReadWorkHours(const QString& application, std::string& error);

// What the profile sets of a Load, as both front ends start one: the servers,
// the place cache and the named places where they are kept, the reuse
// distance, the driver, DefaultTripKind (a `warning` when it cannot be read;
// the run goes on) and WorkHours (an `error` when they cannot be read; no run
// may start). The front end sets the rest and overrides what it chooses.
LoadSettings ReadLoadSettings(const QString& application, std::string& warning, std::string& error);

// "ReviewTrips": whether the dialog shows a Load's new trips for review before
// they are written; true when unset.
bool ReadReviewTrips(const QString& application);
void WriteReviewTrips(const QString& application, bool review);

// A window's size or column widths as Qt saves them ("TripReviewGeometry",
// "TripReviewColumns"), kept as base64 text like every other value, so that
// saving them rewrites only their own lines of the profile.
QByteArray ReadWindowState(const QString& application, const QString& name);
void WriteWindowState(const QString& application, const QString& name, const QByteArray& state);

// "KmRate" (money per km), "FuelConsumption" (litres per 100 km) and
// "FuelPrice" (per litre), each unset when missing or empty; a decimal point
// or a decimal comma ("5,90"). A value that is not a number of 0 or more puts
// its key into `badKey` and is left unset.
ReimbursementRates ReadReimbursementRates(const QString& application, std::string& badKey);

// "Fuel": the fuel whose decree price counts (benzin95, benzin98, nafta, lpg,
// elektrina); unset when empty. False for another value, left unset.
bool ReadFuel(const QString& application, Fuel& fuel);

// "VehicleUse": employee-car (also when unset) or company-car. False for
// another value, left at employee-car.
bool ReadVehicleUse(const QString& application, VehicleUse& use);

// "Company" and "CompanyId" (its IČO) for the printout's heading; empty when unset.
std::string ReadCompany(const QString& application);
std::string ReadCompanyId(const QString& application);

// The vehicle of one trip book, kept under the book's absolute path; the
// profile's "Vehicle" for a book without one of its own.
std::string ReadBookVehicle(const QString& application, const std::string& bookPath);
void WriteBookVehicle(const QString& application, const std::string& bookPath, const std::string& vehicle);

// The offline places file: "OfflinePlacesFile" when set, else the one shipped
// with the program, share/jizdomat/ above the program's folder (installed under
// the prefix, and in the build tree beside cli/ and app/).
std::string OfflinePlacesPath(const QString& application);

}  // namespace jizdomat
