// jizdomat report: the summary of the trip book per month and for the period
// (text, JSON or CSV on stdout) and, with --pdf, the printable trip book.
// The book is only read; whatever the user corrected in it counts.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>

#include "cli/ArgumentBytes.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/CsvText.h"
#include "cli/JsonText.h"
#include "profile/CompanyId.h"
#include "profile/Profile.h"
#include "tripbook/TripBookReport.h"
#include "printout/ReportNotes.h"
#include "printout/ReportNumbers.h"
#include "printout/TripBookPdf.h"
#include "printout/PdfError.h"
#include "tripbook/BookError.h"

namespace jizdomat::cli {

namespace {

// A sum without the noise of adding binary fractions (0.1 + 0.2): rounded to
// millionths in decimal, as text and back, which holds for any double (a
// product with 1e6 would overflow above 1.8e302).
double WithoutNoise(double value)
{
    // A sign, 309 digits, the point and six decimals make 317 characters at most, so to_chars
    // can't run out of room and its error code needs no look.
    char text[400];  // the largest double has 309 digits before the point
    // The sum 0.1 + 0.2 is held as 0.30000000000000004; it is written as 0.300000 and read back as
    // the double nearest to 0.3. to_chars adds no terminating zero, hence the end pointer.
    const char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6).ptr;
    std::from_chars(text, end, value);
    // A tiny negative remainder such as -0.0000001 is written as -0.000000 and reads back as
    // negative zero, which compares equal to 0 and is replaced here.
    return value == 0 ? 0 : value;  // no "-0"
}

// For CSV cells; SumJson is its counterpart for JSON. Sums go through one of the two so that both
// formats show the same rounded value.
std::string SumText(double value)
{
    return NumberText(WithoutNoise(value));
}

std::string SumJson(double value)
{
    return JsonNumber(WithoutNoise(value));
}

// An absent value becomes null and not 0, so a reader can tell a missing odometer reading from one
// of zero.
std::string SumOrNull(const std::optional<double>& value)
{
    return value ? SumJson(*value) : "null";
}

std::string MonthName(const ReportSums& sums)
{
    return MonthKey(sums.nYear, sums.nMonth);
}

std::string KindsJson(const KindSums& sums)
{
    return "{\"business\": " + SumJson(sums.dBusiness) + ", \"private\": " + SumJson(sums.dPrivate) +
           ", \"unclassified\": " + SumJson(sums.dUnclassified) + "}";
}

// A length above 1 means that a gap already follows the opening bracket, so a comma is due. No
// gaps give "[]".
std::string GapsJson(const ReportSums& sums)
{
    std::string json = "[";
    for (const OdometerGap& gap : sums.gaps)
        json += (json.size() > 1 ? ", " : "") + std::string("{\"after_row\": ") + std::to_string(gap.nAfterRow) +
                ", \"before_row\": " + std::to_string(gap.nBeforeRow) + ", \"km\": " + SumJson(gap.dKm) + "}";
    return json + "]";
}

// The decimal as written with a decimal point, "5.90": no binary value between.
std::string RateNumber(const SourcedRate& rate)
{
    // DecimalText may use a decimal comma, which a JSON number can't have and which would split a
    // CSV cell. Only the separator changes, so "5,90" becomes "5.90" and keeps its last zero.
    std::string value = DecimalText(rate.value);
    if (const auto comma = value.find(','); comma != std::string::npos)
        value[comma] = '.';
    return value;
}

// The value goes out unquoted as a number, the source as a string; a rate that isn't there is null
// as a whole.
std::string RateJson(const std::optional<SourcedRate>& rate)
{
    if (!rate)
        return "null";
    return "{\"value\": " + RateNumber(*rate) + ", \"source\": " + JsonString(rate->strSource) + "}";
}

std::string RatesJson(const YearRates& rates)
{
    return std::string("{\"year\": ") + std::to_string(rates.nYear) + ", \"km_rate\": " + RateJson(rates.kmRate) +
           ", \"fuel_consumption\": " + RateJson(rates.fuelConsumption) +
           ", \"fuel_price\": " + RateJson(rates.fuelPrice) + "}";
}

// Empty means "not given" in the heading and among the driver names, and JSON says that with null.
// Texts for which empty is a value in itself should go to JsonString directly.
std::string JsonOrNull(const std::string& text)
{
    return text.empty() ? "null" : JsonString(text);
}

// `profileDriver` stands for an empty S.
std::string SumsJson(const ReportSums& sums, const std::string& indent, VehicleUse use,
                     const std::string& profileDriver)
{
    // Writes the members without the braces around them: ReportJson opens the object, puts "month"
    // first for a month, and closes it. `indent` must match the caller's depth, six spaces for a
    // month and four for the total. No comma follows the last member.
    std::string json = "\"trips\": " + std::to_string(sums.nTrips) + ",\n" + indent + "\"km\": " + KindsJson(sums.km) +
                       ",\n" + indent + "\"km_gps\": " + KindsJson(sums.kmGps) + ",\n" + indent +
                       "\"odometer_start\": " + SumOrNull(sums.odometerStart) + ",\n" + indent +
                       "\"odometer_end\": " + SumOrNull(sums.odometerEnd) + ",\n" + indent +
                       "\"fuel_added\": " + SumJson(sums.dFuelAdded) + ",\n" + indent + "\"gaps\": " + GapsJson(sums) +
                       ",\n" + indent + "\"km_unrecorded\": " + SumJson(sums.dKmUnrecorded);
    // The key is left out, not null, when these sums have no rates of a single year.
    if (sums.rates)
        json += ",\n" + indent + "\"rates\": " + RatesJson(*sums.rates);
    // The share has a meaning for a company car only, so for an employee's car the key is missing.
    // With a company car it is present, and null when no share can be worked out.
    if (use == VehicleUse::CompanyCar)
        json += ",\n" + indent + "\"private_share_percent\": " + SumOrNull(PrivateSharePercent(sums.km));
    std::string drivers;
    // A name that stays empty even with the profile's driver is listed as null, so trips without a
    // known driver remain visible.
    for (const std::string& name : DriverNames(sums, profileDriver))
        drivers += (drivers.empty() ? "" : ", ") + JsonOrNull(name);
    json += ",\n" + indent + "\"drivers\": [" + drivers + "]";
    // Left out as a whole when no reimbursement was worked out. Inside it the fuel part is
    // optional too, while km and total are written each time.
    if (sums.reimbursement) {
        const Reimbursement& money = *sums.reimbursement;
        json += ",\n" + indent + "\"reimbursement\": {\"km\": " + SumJson(money.dKm);
        if (money.fuel)
            json += ", \"fuel\": " + SumJson(*money.fuel);
        json += ", \"total\": " + SumJson(money.dTotal) + "}";
    }
    return json;
}

// Why a row is unreadable, as a word of the JSON.
const char* FaultJson(RowFault fault)
{
    // There is no default branch, so a compiler that warns about unhandled enumerators points here
    // when a fault is added. The return after the switch serves a value outside the enum. The
    // words are part of the output format, and changing one breaks its readers.
    switch (fault) {
    case RowFault::NoDate:
        return "no_date";
    case RowFault::NumberNotDate:
        return "number_not_date";
    case RowFault::Text:
        return "text";
    case RowFault::TruthValue:
        return "truth_value";
    case RowFault::Error:
        return "error";
    case RowFault::NotFinite:
        return "not_finite";
    case RowFault::OutOfRange:
        return "out_of_range";
    }
    return "no_date";
}

std::string UnreadableJson(const std::vector<UnreadableRow>& rows)
{
    // The same rows are written twice: as bare numbers and as objects with the cell's column and
    // the reason. A text in column B of row 7 gives 7 in the first list and {"row": 7, "column":
    // "B", "reason": "text"} in the second. Both keys are there even when no row is unreadable.
    std::string json = "  \"unreadable_rows\": [";
    for (std::size_t i = 0; i < rows.size(); ++i)
        json += (i == 0 ? "" : ", ") + std::to_string(rows[i].nRow);
    json += "],\n  \"unreadable\": [";
    for (std::size_t i = 0; i < rows.size(); ++i)
        json += std::string(i == 0 ? "\n" : ",\n") + "    {\"row\": " + std::to_string(rows[i].nRow) +
                ", \"column\": \"" + ColumnLetter(rows[i].nColumn) + "\", \"reason\": \"" + FaultJson(rows[i].fault) +
                "\"}";
    return json + (rows.empty() ? "]\n" : "\n  ]\n");
}

// Puts the document together from texts, so each helper's commas and line ends must fit its
// neighbours'. UnreadableJson ends without a comma and has to stay the last part before the
// closing brace.
std::string ReportJson(const TripBookReport& report, const ReportHeading& heading)
{
    std::string json = "{\n  \"vehicle\": " + JsonOrNull(heading.strVehicle) +
                       ",\n  \"driver\": " + JsonOrNull(heading.strDriver) +
                       ",\n  \"company\": " + JsonOrNull(heading.strCompany) +
                       ",\n  \"company_id\": " + JsonOrNull(heading.strCompanyId) + ",\n  \"vehicle_use\": \"" +
                       (report.use == VehicleUse::CompanyCar ? "company-car" : "employee-car") + "\",\n  \"months\": [";
    for (std::size_t i = 0; i < report.months.size(); ++i) {
        // The first month opens on a new line and later ones put the comma first. With no months
        // the list closes at once as "[]".
        json += (i == 0 ? "\n    {\n      \"month\": \"" : ",\n    {\n      \"month\": \"") +
                MonthName(report.months[i]) + "\",\n      " +
                SumsJson(report.months[i], "      ", report.use, heading.strDriver) + "\n    }";
    }
    json += report.months.empty() ? "],\n" : "\n  ],\n";
    json += "  \"total\": {\n    " + SumsJson(report.total, "    ", report.use, heading.strDriver) + "\n  },\n";
    return json + UnreadableJson(report.unreadableRows) + "}\n";
}

// Each row must fill the 23 columns of ReportCsv's header in the same order, so an absent value
// becomes an empty cell and is never skipped.
std::string SumsCsv(const std::string& name, const ReportSums& sums, VehicleUse use)
{
    std::string row = name + "," + std::to_string(sums.nTrips);
    for (const KindSums* kinds : {&sums.km, &sums.kmGps})
        row += "," + SumText(kinds->dBusiness) + "," + SumText(kinds->dPrivate) + "," + SumText(kinds->dUnclassified);
    // Ends with a comma already, so both branches below start directly with the reimbursement's
    // first cell.
    row += "," + (sums.odometerStart ? SumText(*sums.odometerStart) : "") + "," +
           (sums.odometerEnd ? SumText(*sums.odometerEnd) : "") + "," + SumText(sums.dFuelAdded) + ",";
    if (sums.reimbursement) {
        const Reimbursement& money = *sums.reimbursement;
        row += SumText(money.dKm) + "," + (money.fuel ? SumText(*money.fuel) : "") + "," + SumText(money.dTotal);
    } else {
        // Two commas after the one already written leave three empty cells: km, fuel and total.
        row += ",,";
    }
    // All gaps share one cell, separated by spaces: 5.5 km missing between rows 12 and 13, then 3
    // km between 20 and 21, give "12>13:5.5 20>21:3".
    std::string gaps;
    for (const OdometerGap& gap : sums.gaps)
        gaps += (gaps.empty() ? "" : " ") + std::to_string(gap.nAfterRow) + ">" + std::to_string(gap.nBeforeRow) + ":" +
                SumText(gap.dKm);
    row += "," + SumText(sums.dKmUnrecorded) + "," + CsvText(gaps) + ",";
    // The comma before this cell is already there, so leaving the share out keeps the cell, empty.
    if (const std::optional<double> share = PrivateSharePercent(sums.km); share && use == VehicleUse::CompanyCar)
        row += SumText(*share);
    // A month's rates and where each comes from; the total's months may have had several.
    const YearRates rates = sums.rates.value_or(YearRates());
    // Each rate brings its own leading comma and fills two cells, ",5.90," and its source, or ",,"
    // when absent. Without rates the fallback above holds three absent ones, and the row still
    // gets its six cells.
    for (const std::optional<SourcedRate>* rate : {&rates.kmRate, &rates.fuelConsumption, &rates.fuelPrice})
        row += *rate ? "," + RateNumber(**rate) + "," + CsvText((*rate)->strSource) : ",,";
    return row + "\n";
}

std::string ReportCsv(const TripBookReport& report)
{
    // The order here is a contract with SumsCsv. A new column needs its cell at the same position
    // there, in the branches with and without a value.
    std::string csv = "month,trips,km_business,km_private,km_unclassified,km_gps_business,km_gps_private,"
                      "km_gps_unclassified,odometer_start,odometer_end,fuel_added,reimbursement_km,"
                      "reimbursement_fuel,reimbursement_total,km_unrecorded,gaps,private_share_percent,km_rate,"
                      "km_rate_source,fuel_consumption,fuel_consumption_source,fuel_price,fuel_price_source\n";
    for (const ReportSums& month : report.months)
        csv += SumsCsv(MonthName(month), month, report.use);
    return csv + SumsCsv("total", report.total, report.use);
}

// `right` sets the text against the right edge, as the numbers need; the row names pass false.
// "Měsíc" has 5 characters in 7 bytes, so a width of 9 adds four spaces where counting bytes would
// add two.
std::string Padded(const std::string& text, std::size_t width, bool right = true)
{
    // Width in characters, not bytes: the Czech words are UTF-8.
    const std::size_t length = static_cast<std::size_t>(QString::fromStdString(text).size());
    // A text wider than its column is kept whole and pushes the rest of the line to the right. The
    // comparison also keeps the unsigned subtraction from wrapping to a huge length.
    const std::string pad(length < width ? width - length : 0, ' ');
    return right ? pad + text : text + pad;
}

std::string SumsText(const std::string& name, const ReportSums& sums)
{
    // The widths 9, 6, 12, 12, 12, 10, 12, 12, 9 and 12 are those of the header in ReportText, and
    // both must change together. The GPS distance is one sum over the three kinds here, while JSON
    // and CSV split it.
    std::string line = Padded(name, 9, false) + Padded(std::to_string(sums.nTrips), 6) +
                       Padded(DecimalComma(sums.km.dBusiness, 1), 12) + Padded(DecimalComma(sums.km.dPrivate, 1), 12) +
                       Padded(DecimalComma(sums.km.dUnclassified, 1), 12) +
                       Padded(DecimalComma(sums.kmGps.Sum(), 1), 10) + Padded(DecimalComma(sums.odometerStart, 1), 12) +
                       Padded(DecimalComma(sums.odometerEnd, 1), 12) + Padded(DecimalComma(sums.dFuelAdded, 2), 9);
    // This column is the last, so a month without reimbursement can end early without shifting
    // anything.
    if (sums.reimbursement)
        line += Padded(DecimalComma(sums.reimbursement->dTotal, 2), 12);
    return line + "\n";
}

std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

std::string ReportText(const TripBookReport& report, const ReportHeading& heading)
{
    // The company line appears when the name or the number is known, and OrDash fills in for the
    // one that isn't. With neither, the line is left out.
    std::string text =
        // A path's bytes that are not UTF-8 show as U+FFFD.
        "Kniha jízd: " + QString::fromStdString(heading.strBook).toStdString() + "\n" +
        (heading.strCompany.empty() && heading.strCompanyId.empty()
             ? ""
             : "Firma: " + OrDash(heading.strCompany) + "    IČO: " + OrDash(heading.strCompanyId) + "\n") +
        "Vozidlo: " + OrDash(heading.strVehicle) + "    Řidič: " + DriversText(report.total, heading.strDriver) +
        "\n\n";
    // The reimbursement heading depends on the total, as the money line under the table does.
    text += Padded("Měsíc", 9, false) + Padded("Jízd", 6) + Padded("Služební km", 12) + Padded("Soukromé km", 12) +
            Padded("Nezařaz. km", 12) + Padded("GPS km", 10) + Padded("Tach. od", 12) + Padded("Tach. do", 12) +
            Padded("Palivo", 9) + (report.total.reimbursement ? Padded("Náhrada Kč", 12) : "") + "\n";
    for (const ReportSums& month : report.months)
        text += SumsText(MonthName(month), month);
    text += SumsText("Celkem", report.total);
    if (report.total.reimbursement) {
        const Reimbursement& money = *report.total.reimbursement;
        // Only a reimbursement with a fuel part names it: "Náhrada za km: 590,00 Kč, za palivo:
        // 300,00 Kč, celkem: 890,00 Kč". Without one, the km amount is followed directly by the
        // total.
        text += "\nNáhrada za km: " + DecimalComma(money.dKm, 2) + " Kč";
        if (money.fuel)
            text += ", za palivo: " + DecimalComma(*money.fuel, 2) + " Kč";
        text += ", celkem: " + DecimalComma(money.dTotal, 2) + " Kč\n";
    }
    // Right under the money line come its rates; anything else after a blank line.
    const std::vector<std::string> notes = ReportNotes(report);
    // No notes add nothing, not even the blank line.
    return text + (notes.empty() ? "" : (report.total.reimbursement ? "" : "\n") + Lines(notes));
}

// Every column of a trip row, by the names of --trips; a number or a text,
// none where the cell holds none.
struct TripField {
    // Points to a string literal in TripFields, so it stays valid for as long as the program runs.
    const char* name;
    // At most one of `text` and `number` is set. The writers look at `text` first, so a field with
    // both would lose its number.
    std::optional<std::string> text;
    std::optional<double> number;
};

std::vector<TripField> TripFields(const ReportTrip& trip, const std::string& profileDriver)
{
    // The one list behind all three formats of --trips: a field added or moved here changes the
    // JSON keys, the CSV header with its cells, and the tabbed text alike. "row" has to stay
    // first, as TripsText relies on a first value that isn't empty.
    return {{"row", std::nullopt, trip.nRow},
            {"date", trip.strDate, std::nullopt},
            {"time", trip.strTime, std::nullopt},
            {"from", trip.strFrom, std::nullopt},
            {"arrival_date", trip.strArrivalDate, std::nullopt},
            {"arrival_time", trip.strArrivalTime, std::nullopt},
            {"to", trip.strTo, std::nullopt},
            {"fuel_departure", std::nullopt, trip.fuelStart},
            {"fuel_arrival", std::nullopt, trip.fuelEnd},
            {"odometer_departure", std::nullopt, trip.odometerStart},
            {"odometer_arrival", std::nullopt, trip.odometerEnd},
            {"km", std::nullopt, trip.dKm},
            {"km_gps", std::nullopt, trip.dKmGps},
            {"max_speed", std::nullopt, trip.maxSpeed},
            {"record_file", trip.strRecordFile, std::nullopt},
            {"folder", trip.strFolder, std::nullopt},
            {"purpose", trip.strPurpose, std::nullopt},
            {"kind", std::string(TripKindText(trip.kind)), std::nullopt},
            {"fuel_added", std::nullopt, trip.dFuelAdded},
            {"driver", trip.strDriver.empty() ? profileDriver : trip.strDriver, std::nullopt}};
}

std::string TripsJson(const TripBookReport& report, const std::string& profileDriver)
{
    // The trips form one flat array in the order of the months; the months themselves don't show.
    std::string json = "[";
    for (const ReportSums& month : report.months) {
        for (const ReportTrip& trip : month.trips) {
            // A length of 1 means that only the bracket has been written, so this is the first
            // trip of the whole report, not just of its month.
            json += json.size() == 1 ? "\n  {" : ",\n  {";
            bool first = true;
            for (const TripField& field : TripFields(trip, profileDriver)) {
                // A text goes out quoted; otherwise SumOrNull writes the number, or null when the
                // field has neither.
                json += std::string(first ? "" : ", ") + "\"" + field.name +
                        "\": " + (field.text ? JsonString(*field.text) : SumOrNull(field.number));
                first = false;
            }
            json += "}";
        }
    }
    return json + (json.size() == 1 ? "]\n" : "\n]\n");
}

std::string TripsCsv(const TripBookReport& report, const std::string& profileDriver)
{
    std::string csv;
    // The header comes from the fields of an empty trip, as the names don't depend on its values.
    // It is therefore written for a period without trips too, and can't drift from the rows.
    for (const TripField& field : TripFields(ReportTrip(), profileDriver))
        csv += (csv.empty() ? "" : ",") + std::string(field.name);
    csv += "\n";
    for (const ReportSums& month : report.months) {
        for (const ReportTrip& trip : month.trips) {
            // Starts empty for each trip, so the first cell gets no comma. Testing whether `csv`
            // is empty wouldn't do, since the header is already in it.
            const char* comma = "";
            for (const TripField& field : TripFields(trip, profileDriver)) {
                csv += comma;
                csv += field.text ? CsvText(*field.text) : field.number ? SumText(*field.number) : "";
                comma = ",";
            }
            csv += "\n";
        }
    }
    return csv;
}

std::string TripsText(const TripBookReport& report, const std::string& profileDriver)
{
    std::string text;
    for (const ReportSums& month : report.months) {
        for (const ReportTrip& trip : month.trips) {
            std::string line;
            for (const TripField& field : TripFields(trip, profileDriver)) {
                // The row number is shown without decimals and the other numbers with one: 12
                // stays "12", 45.67 becomes "45,7". The name is compared as std::string, because
                // two const char pointers would compare addresses.
                const std::string value = field.text ? *field.text
                                          : field.number
                                              ? DecimalComma(*field.number, field.name == std::string("row") ? 0 : 1)
                                              : "";
                // The row number comes first and is never empty, so an empty line means the first
                // field. Later empty values still get their tab and the columns stay in place.
                line += (line.empty() ? "" : "\t") + value;
            }
            text += line + "\n";
        }
    }
    return text;
}

// "2026-02" or "2026"; nothing when the text is no such month or year.
std::optional<ReportPeriod> PeriodFrom(const QString& month, const QString& year)
{
    // With both texts empty this untouched period is the result, which is the case when neither
    // --month nor --year was given. RunReportCommand refuses the two together, so the order of the
    // branches decides nothing there.
    ReportPeriod period;
    if (!month.isEmpty()) {
        // The pattern checks the shape and the tests below check the range: "2026-2" fails the
        // first, "2026-13" the second. After a failed match the captures are empty and convert to
        // 0, so reading them before hasMatch does no harm.
        const QRegularExpressionMatch match = QRegularExpression("^(\\d{4})-(\\d{2})$").match(month);
        period.span = ReportPeriod::Span::Month;
        period.nYear = match.captured(1).toInt();
        period.nMonth = match.captured(2).toInt();
        if (!match.hasMatch() || period.nYear < 1 || period.nMonth < 1 || period.nMonth > 12)
            return std::nullopt;
    } else if (!year.isEmpty()) {
        period.span = ReportPeriod::Span::Year;
        bool ok = false;
        period.nYear = year.toInt(&ok);
        // toInt alone would take "26" or "02026"; the length refuses both. The lower bound refuses
        // "0000" and "-202", which do have four characters.
        if (!ok || year.size() != 4 || period.nYear < 1)
            return std::nullopt;
    }
    return period;
}

bool WriteStdout(const std::string& text)
{
    // fwrite may only have filled the buffer, so the flush is part of the test: a full disk or a
    // closed pipe often shows up only there.
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

}  // namespace

// Checks the options first, then the profile, and only then opens the book, so a usage error has
// neither read the book nor written a PDF. Wrong options and profile values end with kExitUsage,
// trouble with the book or the PDF with kExitFailed.
int RunReportCommand(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Sums up the trip book per month: business, private and unclassified km, the odometer,\n"
        "the fuel added and, with the profile's KmRate (and FuelConsumption, FuelPrice), the\n"
        "reimbursement of the business km. --pdf writes the printable trip book.");
    parser.addPositionalArgument("BOOK", "The trip-book workbook (.xls).");
    const QCommandLineOption month("month", "Only this month (YYYY-MM).", "YYYY-MM");
    const QCommandLineOption year("year", "Only this year (YYYY).", "YYYY");
    const QCommandLineOption format("format", "Output format: text (default), json or csv.", "FORMAT", "text");
    const QCommandLineOption pdf("pdf", "Also write the printable trip book (A4 PDF) to FILE.", "FILE");
    const QCommandLineOption vehicle("vehicle",
                                     "The vehicle printed this time (default: the book's, kept by "
                                     "load --vehicle or the dialog, else the profile's Vehicle).",
                                     "TEXT");
    const QCommandLineOption trips("trips",
                                   "List the period's trips, every column of their rows, instead of the sums.");
    parser.addOptions({month, year, format, pdf, vehicle, trips});
    if (const auto exit = ParseCommandLine(parser, args, 1))
        return *exit;
    const QString formatName = parser.value(format);
    if (formatName != "text" && formatName != "json" && formatName != "csv") {
        PrintError("--format takes text, json or csv, not '" + formatName + "'.");
        return kExitUsage;
    }
    // Tested before PeriodFrom, which would take the month and silently drop the year.
    if (parser.isSet(month) && parser.isSet(year)) {
        PrintError("Give --month or --year, not both.");
        return kExitUsage;
    }
    const std::optional<ReportPeriod> period = PeriodFrom(parser.value(month), parser.value(year));
    if (!period) {
        // At most one of the two is set here, and a period without either can't fail, so the set
        // option is the one to name.
        PrintError(parser.isSet(month)
                       ? "--month takes a month as YYYY-MM (e.g. 2026-02), not '" + parser.value(month) + "'."
                       : "--year takes a year as YYYY, not '" + parser.value(year) + "'.");
        return kExitUsage;
    }
    const QString application = QCoreApplication::applicationName();
    // Receives the key of a rate that is no valid number. It is looked at only after Fuel,
    // VehicleUse and CompanyId, so with several bad values those are reported first. The rates are
    // not used before that check.
    std::string badKey;
    ReimbursementRates rates = ReadReimbursementRates(application, badKey);
    if (!ReadFuel(application, rates.fuel)) {
        PrintError("The profile value Fuel is none of benzin95, benzin98, nafta, lpg, elektrina; set it right or "
                   "remove it.");
        return kExitUsage;
    }
    if (!ReadVehicleUse(application, rates.use)) {
        PrintError("The profile value VehicleUse is neither employee-car nor company-car; set it right or remove it.");
        return kExitUsage;
    }
    const std::string companyId = ReadCompanyId(application);
    // An empty number is allowed and means that none is set; anything else has to pass the check
    // digit before it gets into a printed heading.
    if (!companyId.empty() && !IsCompanyId(companyId)) {
        PrintError(QString::fromStdString("The profile value CompanyId \"" + companyId +
                                          "\" is no IČO: eight digits whose last is their check digit."));
        return kExitUsage;
    }
    if (!badKey.empty()) {
        PrintError(QString::fromStdString("The profile value " + badKey +
                                          " is not a number of 0 or more (e.g. 5,90); set it right or remove it."));
        return kExitUsage;
    }
    // The paths as the bytes given: they need not be UTF-8.
    const std::string book = PathBytes(parser.positionalArguments().at(0));
    std::string vehicleName;
    // Whether the option was given decides, not its content: an empty --vehicle prints no vehicle
    // and doesn't fall back to the book's. The name serves this run only and isn't stored here.
    if (parser.isSet(vehicle)) {
        const std::optional<std::string> name = TextArgument(parser.value(vehicle).trimmed(), "--vehicle");
        if (!name)
            return kExitUsage;
        vehicleName = *name;
    } else {
        vehicleName = ReadBookVehicle(application, book);
    }
    // Filled by position with five values: vehicle, driver, book, company, company number. Keep
    // this order when changing the type, since swapped texts would still compile.
    const ReportHeading heading{vehicleName, ReadDriver(application), book, ReadCompany(application), companyId};
    try {
        // The trips' texts are read only for the printable book.
        const TripBookReport report =
            ReadTripBookReport(heading.strBook, *period, rates, parser.isSet(pdf) || parser.isSet(trips));
        // The PDF is written before anything goes to stdout. If it fails, the command ends with
        // the message alone and no report that looks complete.
        if (parser.isSet(pdf))
            WriteTripBookPdf(PathBytes(parser.value(pdf)), report, heading);
        // --trips chooses between the list of trips and the sums, --format then the writer. The
        // list needs the trips' texts just as the PDF does, which is why either option makes the
        // reader fetch them. CSV of the sums carries no heading, only the table.
        const std::string out = parser.isSet(trips)    ? (formatName == "json"  ? TripsJson(report, heading.strDriver)
                                                          : formatName == "csv" ? TripsCsv(report, heading.strDriver)
                                                                                : TripsText(report, heading.strDriver))
                                : formatName == "json" ? ReportJson(report, heading)
                                : formatName == "csv"  ? ReportCsv(report)
                                                       : ReportText(report, heading);
        WriteStdout(out);  // a closed pipe is the reader's choice, not a failure of the report
    } catch (const BookError& e) {
        PrintError(QString::fromUtf8(e.what()));
        return kExitFailed;
    } catch (const PdfError& e) {
        // The message is taken as UTF-8, as with BookError. An exception of another type passes
        // through to the caller.
        PrintError(QString::fromUtf8(e.what()));
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace jizdomat::cli
