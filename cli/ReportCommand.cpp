// jizdomat report: the summary of the trip book per month and for the period
// (text, JSON or CSV on stdout) and, with --pdf, the printable trip book.
// The book is only read; whatever the user corrected in it counts.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include <charconv>
#include <cstdio>
#include <string>

#include "cli/ArgumentBytes.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/JsonText.h"
#include "profile/Profile.h"
#include "tripbook/TripBookReport.h"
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
    char text[400];  // the largest double has 309 digits before the point
    const char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6).ptr;
    std::from_chars(text, end, value);
    return value == 0 ? 0 : value;  // no "-0"
}

std::string SumText(double value)
{
    return NumberText(WithoutNoise(value));
}

std::string SumJson(double value)
{
    return JsonNumber(WithoutNoise(value));
}

std::string SumOrNull(const std::optional<double>& value)
{
    return value ? SumJson(*value) : "null";
}

std::string MonthName(const ReportSums& sums)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d", sums.nYear, sums.nMonth);
    return text;
}

std::string KindsJson(const KindSums& sums)
{
    return "{\"business\": " + SumJson(sums.dBusiness) + ", \"private\": " + SumJson(sums.dPrivate) +
           ", \"unclassified\": " + SumJson(sums.dUnclassified) + "}";
}

std::string SumsJson(const ReportSums& sums, const std::string& indent)
{
    std::string json = "\"trips\": " + std::to_string(sums.nTrips) + ",\n" + indent + "\"km\": " + KindsJson(sums.km) +
                       ",\n" + indent + "\"km_gps\": " + KindsJson(sums.kmGps) + ",\n" + indent +
                       "\"odometer_start\": " + SumOrNull(sums.odometerStart) + ",\n" + indent +
                       "\"odometer_end\": " + SumOrNull(sums.odometerEnd) + ",\n" + indent +
                       "\"fuel_added\": " + SumJson(sums.dFuelAdded);
    if (sums.reimbursement) {
        const Reimbursement& money = *sums.reimbursement;
        json += ",\n" + indent + "\"reimbursement\": {\"km\": " + SumJson(money.dKm);
        if (money.fuel)
            json += ", \"fuel\": " + SumJson(*money.fuel);
        json += ", \"total\": " + SumJson(money.dTotal) + "}";
    }
    return json;
}

std::string ColumnName(int column)
{
    return std::string(1, static_cast<char>('A' + column));
}

// Why a row is unreadable: a word for JSON and a phrase for the text.
struct FaultWords {
    RowFault fault;
    const char* json;
    const char* text;
};
constexpr FaultWords kFaultWords[] = {
    {RowFault::NoDate, "no_date", "bez data, ale se vzdáleností"},
    {RowFault::NumberNotDate, "number_not_date", "číslo, které není formátováno jako datum"},
    {RowFault::Text, "text", "text, který není číslo"},
    {RowFault::TruthValue, "truth_value", "logická hodnota místo čísla"},
    {RowFault::Error, "error", "chybová hodnota místo čísla"},
    {RowFault::NotFinite, "not_finite", "číslo, které není konečné"},
    {RowFault::OutOfRange, "out_of_range", "číslo mimo možný rozsah"},
};

const FaultWords& WordsFor(RowFault fault)
{
    for (const FaultWords& words : kFaultWords) {
        if (words.fault == fault)
            return words;
    }
    return kFaultWords[0];
}

std::string UnreadableJson(const std::vector<UnreadableRow>& rows)
{
    std::string json = "  \"unreadable_rows\": [";
    for (std::size_t i = 0; i < rows.size(); ++i)
        json += (i == 0 ? "" : ", ") + std::to_string(rows[i].nRow);
    json += "],\n  \"unreadable\": [";
    for (std::size_t i = 0; i < rows.size(); ++i)
        json += std::string(i == 0 ? "\n" : ",\n") + "    {\"row\": " + std::to_string(rows[i].nRow) +
                ", \"column\": \"" + ColumnName(rows[i].nColumn) + "\", \"reason\": \"" + WordsFor(rows[i].fault).json +
                "\"}";
    return json + (rows.empty() ? "]\n" : "\n  ]\n");
}

std::string UnreadableText(const std::vector<UnreadableRow>& rows)
{
    if (rows.empty())
        return {};
    std::string text = "\nŘádky, které nelze přečíst jako jízdu (nejsou v součtech):\n";
    for (const UnreadableRow& row : rows)
        text += "  řádek " + std::to_string(row.nRow) + ", sloupec " + ColumnName(row.nColumn) + ": " +
                WordsFor(row.fault).text + "\n";
    return text;
}

std::string JsonOrNull(const std::string& text)
{
    return text.empty() ? "null" : JsonString(text);
}

std::string ReportJson(const TripBookReport& report, const ReportHeading& heading)
{
    std::string json = "{\n  \"vehicle\": " + JsonOrNull(heading.strVehicle) +
                       ",\n  \"driver\": " + JsonOrNull(heading.strDriver) + ",\n  \"months\": [";
    for (std::size_t i = 0; i < report.months.size(); ++i) {
        json += (i == 0 ? "\n    {\n      \"month\": \"" : ",\n    {\n      \"month\": \"") +
                MonthName(report.months[i]) + "\",\n      " + SumsJson(report.months[i], "      ") + "\n    }";
    }
    json += report.months.empty() ? "],\n" : "\n  ],\n";
    json += "  \"total\": {\n    " + SumsJson(report.total, "    ") + "\n  },\n";
    return json + UnreadableJson(report.unreadableRows) + "}\n";
}

std::string SumsCsv(const std::string& name, const ReportSums& sums)
{
    std::string row = name + "," + std::to_string(sums.nTrips);
    for (const KindSums* kinds : {&sums.km, &sums.kmGps})
        row += "," + SumText(kinds->dBusiness) + "," + SumText(kinds->dPrivate) + "," + SumText(kinds->dUnclassified);
    row += "," + (sums.odometerStart ? SumText(*sums.odometerStart) : "") + "," +
           (sums.odometerEnd ? SumText(*sums.odometerEnd) : "") + "," + SumText(sums.dFuelAdded) + ",";
    if (sums.reimbursement) {
        const Reimbursement& money = *sums.reimbursement;
        row += SumText(money.dKm) + "," + (money.fuel ? SumText(*money.fuel) : "") + "," + SumText(money.dTotal);
    } else {
        row += ",,";
    }
    return row + "\n";
}

std::string ReportCsv(const TripBookReport& report)
{
    std::string csv = "month,trips,km_business,km_private,km_unclassified,km_gps_business,km_gps_private,"
                      "km_gps_unclassified,odometer_start,odometer_end,fuel_added,reimbursement_km,"
                      "reimbursement_fuel,reimbursement_total\n";
    for (const ReportSums& month : report.months)
        csv += SumsCsv(MonthName(month), month);
    return csv + SumsCsv("total", report.total);
}

std::string Padded(const std::string& text, std::size_t width, bool right = true)
{
    // Width in characters, not bytes: the Czech words are UTF-8.
    const std::size_t length = static_cast<std::size_t>(QString::fromStdString(text).size());
    const std::string pad(length < width ? width - length : 0, ' ');
    return right ? pad + text : text + pad;
}

std::string SumsText(const std::string& name, const ReportSums& sums)
{
    std::string line = Padded(name, 9, false) + Padded(std::to_string(sums.nTrips), 6) +
                       Padded(DecimalComma(sums.km.dBusiness, 1), 12) + Padded(DecimalComma(sums.km.dPrivate, 1), 12) +
                       Padded(DecimalComma(sums.km.dUnclassified, 1), 12) +
                       Padded(DecimalComma(sums.kmGps.Sum(), 1), 10) + Padded(DecimalComma(sums.odometerStart, 1), 12) +
                       Padded(DecimalComma(sums.odometerEnd, 1), 12) + Padded(DecimalComma(sums.dFuelAdded, 2), 9);
    if (sums.reimbursement)
        line += Padded(DecimalComma(sums.reimbursement->dTotal, 2), 12);
    return line + "\n";
}

std::string ReportText(const TripBookReport& report, const ReportHeading& heading, const ReimbursementRates& rates)
{
    // A path's bytes that are not UTF-8 show as U+FFFD.
    std::string text = "Kniha jízd: " + QString::fromStdString(heading.strBook).toStdString() + "\n" +
                       "Vozidlo: " + (heading.strVehicle.empty() ? "–" : heading.strVehicle) +
                       "    Řidič: " + (heading.strDriver.empty() ? "–" : heading.strDriver) + "\n\n";
    text += Padded("Měsíc", 9, false) + Padded("Jízd", 6) + Padded("Služební km", 12) + Padded("Soukromé km", 12) +
            Padded("Nezařaz. km", 12) + Padded("GPS km", 10) + Padded("Tach. od", 12) + Padded("Tach. do", 12) +
            Padded("Palivo", 9) + (rates.kmRate ? Padded("Náhrada Kč", 12) : "") + "\n";
    for (const ReportSums& month : report.months)
        text += SumsText(MonthName(month), month);
    text += SumsText("Celkem", report.total);
    if (report.total.reimbursement) {
        const Reimbursement& money = *report.total.reimbursement;
        text += "\nNáhrada za km: " + DecimalComma(money.dKm, 2) + " Kč (" + DecimalComma(*rates.kmRate, 2) + " Kč/km)";
        if (money.fuel)
            text += ", za palivo: " + DecimalComma(*money.fuel, 2) + " Kč (" + DecimalComma(*rates.fuelConsumption, 2) +
                    " l/100 km, " + DecimalComma(*rates.fuelPrice, 2) + " Kč/l)";
        text += ", celkem: " + DecimalComma(money.dTotal, 2) + " Kč\n";
    }
    return text + UnreadableText(report.unreadableRows);
}

// "2026-02" or "2026"; nothing when the text is no such month or year.
std::optional<ReportPeriod> PeriodFrom(const QString& month, const QString& year)
{
    ReportPeriod period;
    if (!month.isEmpty()) {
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
        if (!ok || year.size() != 4 || period.nYear < 1)
            return std::nullopt;
    }
    return period;
}

bool WriteStdout(const std::string& text)
{
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

}  // namespace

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
    parser.addOptions({month, year, format, pdf});
    if (const auto exit = ParseCommandLine(parser, args, 1))
        return *exit;
    const QString formatName = parser.value(format);
    if (formatName != "text" && formatName != "json" && formatName != "csv") {
        PrintError("--format takes text, json or csv, not '" + formatName + "'.");
        return kExitUsage;
    }
    if (parser.isSet(month) && parser.isSet(year)) {
        PrintError("Give --month or --year, not both.");
        return kExitUsage;
    }
    const std::optional<ReportPeriod> period = PeriodFrom(parser.value(month), parser.value(year));
    if (!period) {
        PrintError(parser.isSet(month)
                       ? "--month takes a month as YYYY-MM (e.g. 2026-02), not '" + parser.value(month) + "'."
                       : "--year takes a year as YYYY, not '" + parser.value(year) + "'.");
        return kExitUsage;
    }
    const QString application = QCoreApplication::applicationName();
    std::string badKey;
    const ReimbursementRates rates = ReadReimbursementRates(application, badKey);
    if (!badKey.empty()) {
        PrintError(QString::fromStdString("The profile value " + badKey +
                                          " is not a number of 0 or more (e.g. 5,90); set it right or remove it."));
        return kExitUsage;
    }
    // The paths as the bytes given: they need not be UTF-8.
    const ReportHeading heading{ReadVehicle(application), ReadDriver(application),
                                PathBytes(parser.positionalArguments().at(0))};
    try {
        // The trips' texts are read only for the printable book.
        const TripBookReport report = ReadTripBookReport(heading.strBook, *period, rates, parser.isSet(pdf));
        if (parser.isSet(pdf))
            WriteTripBookPdf(PathBytes(parser.value(pdf)), report, heading, rates);
        const std::string out = formatName == "json"  ? ReportJson(report, heading)
                                : formatName == "csv" ? ReportCsv(report)
                                                      : ReportText(report, heading, rates);
        WriteStdout(out);  // a closed pipe is the reader's choice, not a failure of the report
    } catch (const BookError& e) {
        PrintError(QString::fromUtf8(e.what()));
        return kExitFailed;
    } catch (const PdfError& e) {
        PrintError(QString::fromUtf8(e.what()));
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace jizdomat::cli
