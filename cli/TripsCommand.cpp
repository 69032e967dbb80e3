// jizdomat trips: discovery and trip analysis of a folder of record files, with
// refuelling marked, printed as JSON or CSV. No place lookup, no workbook.
#include <QCommandLineParser>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/CsvText.h"
#include "cli/JsonText.h"
#include "words/DiscoveryWarnings.h"
#include "words/SkippedFixWords.h"
#include "records/Refuelling.h"
#include "records/Discovery.h"
#include "records/RunAnalysis.h"

namespace jizdomat::cli {

namespace {

// Discovery's messages and warnings become lines on stderr; there is no list to empty.
class TripsHost : public DiscoveryHost {
public:
    void ResetRecordList() override { }
    void ShowMessage(const std::string& text) override { PrintError(QString::fromStdString(text)); }
    void ReportWarning(const std::string& message) override { PrintError(QString::fromStdString(message)); }
    // Worded first, then sent the same way as an ordinary warning, so unreadable records also end
    // up on stderr.
    void ReportUnreadable(const UnreadableRecords& what) override { ReportWarning(DiscoveryWarning(what)); }
};

// The trip record's fields in their order, as the output shows them.
using FieldValue = std::variant<std::string_view, double, std::int64_t, bool>;

// The one list of output fields: the JSON keys, the CSV header and the CSV cells all come from
// these calls, so a field added or moved here changes both formats alike and the columns stay
// under their names. The texts are views into t, so a visitor must use them during the call or
// copy them.
template <class Visit>
void ForEachField(const TripRecord& t, Visit visit)
{
    visit("strDeparturePlace", FieldValue{std::string_view(t.strDeparturePlace)});
    visit("strArrivalPlace", FieldValue{std::string_view(t.strArrivalPlace)});
    visit("nSortKey", FieldValue{t.nSortKey});
    visit("strRecordFile", FieldValue{std::string_view(t.strRecordFile)});
    visit("strFolder", FieldValue{std::string_view(t.strFolder)});
    visit("dFuelDeparture", FieldValue{t.dFuelDeparture});
    visit("dFuelArrival", FieldValue{t.dFuelArrival});
    visit("dOdometerDeparture", FieldValue{t.dOdometerDeparture});
    visit("dOdometerArrival", FieldValue{t.dOdometerArrival});
    visit("dDistanceGps", FieldValue{t.dDistanceGps});
    visit("dDistanceOdometer", FieldValue{t.dDistanceOdometer});
    visit("dMaxSpeed", FieldValue{t.dMaxSpeed});
    // The cast selects the variant's integer alternative outright; another integer type could
    // convert to double or bool as well.
    visit("nProbeFixes", FieldValue{static_cast<std::int64_t>(t.nProbeFixes)});
    visit("dDepartureLat", FieldValue{t.dDepartureLat});
    visit("dDepartureLon", FieldValue{t.dDepartureLon});
    visit("dArrivalLat", FieldValue{t.dArrivalLat});
    visit("dArrivalLon", FieldValue{t.dArrivalLon});
    visit("bHasFix", FieldValue{t.bHasFix});
    visit("strDepartureTime", FieldValue{std::string_view(t.strDepartureTime)});
    visit("strDepartureDate", FieldValue{std::string_view(t.strDepartureDate)});
    visit("strArrivalTime", FieldValue{std::string_view(t.strArrivalTime)});
    visit("strArrivalDate", FieldValue{std::string_view(t.strArrivalDate)});
    visit("bRefuelled", FieldValue{t.bRefuelled});
    visit("dRefuelledAmount", FieldValue{t.dRefuelledAmount});
}

// Texts go out as UTF-8 even when a file name isn't: broken bytes become U+FFFD.
std::string AsUtf8(std::string_view text)
{
    // The length is passed along because a view need not end in a zero byte.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8().toStdString();
}

// The alternative held decides the form. Three checks leave bool for the last line, where std::get
// would throw on anything else, so a type added to FieldValue needs its own branch here and in
// CsvValue.
std::string JsonValue(const FieldValue& value)
{
    if (const auto* text = std::get_if<std::string_view>(&value))
        return JsonString(AsUtf8(*text));
    if (const auto* d = std::get_if<double>(&value))
        return JsonNumber(*d);
    // Kept apart from double so that a large nSortKey prints with every digit.
    if (const auto* n = std::get_if<std::int64_t>(&value))
        return std::to_string(*n);
    return std::get<bool>(value) ? "true" : "false";
}

// Texts are always quoted, quotes doubled, a formula's first sign escaped.
std::string CsvValue(const FieldValue& value)
{
    if (const auto* text = std::get_if<std::string_view>(&value))
        return CsvText(AsUtf8(*text));
    if (const auto* d = std::get_if<double>(&value))
        return NumberText(*d);  // empty where there is no number
    if (const auto* n = std::get_if<std::int64_t>(&value))
        return std::to_string(*n);
    return std::get<bool>(value) ? "true" : "false";
}

// Builds the whole array in memory and writes it in one go. No trips give [] on one line; with two
// trips, the second object is preceded by a comma and the closing bracket stands on its own line.
void PrintJson(const TripList& trips)
{
    std::string out = "[";
    for (std::size_t i = 0; i < trips.size(); ++i) {
        out += i == 0 ? "\n  {" : ",\n  {";
        bool bFirst = true;
        ForEachField(trips[i], [&](const char* name, const FieldValue& value) {
            out += bFirst ? "\n    \"" : ",\n    \"";
            // The names go in unescaped, which holds as long as ForEachField passes plain
            // identifiers.
            out += name;
            out += "\": " + JsonValue(value);
            bFirst = false;
        });
        out += "\n  }";
    }
    out += trips.empty() ? "]\n" : "\n]\n";
    std::fputs(out.c_str(), stdout);
}

// Prints a header row and then one row per trip; with no trips the header still appears.
void PrintCsv(const TripList& trips)
{
    std::string out;
    bool bFirst = true;
    // An empty record serves here just to walk the field names; its values are ignored.
    ForEachField(TripRecord{}, [&](const char* name, const FieldValue&) {
        out += bFirst ? "" : ",";
        out += name;
        bFirst = false;
    });
    out += "\n";
    for (const TripRecord& trip : trips) {
        // Reset for every row, or each row after the header would start with a comma and shift its
        // cells one column.
        bFirst = true;
        ForEachField(trip, [&](const char*, const FieldValue& value) {
            out += bFirst ? "" : ",";
            out += CsvValue(value);
            bFirst = false;
        });
        out += "\n";
    }
    std::fputs(out.c_str(), stdout);
}

}  // namespace

// Checks the options, then runs discovery, analysis and refuelling in that order, and prints the
// list once they are done. The first element of args is the word trips itself, since main cuts off
// just the program's name.
int RunTripsCommand(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Finds the record files of FOLDER (or of its subfolders when it holds none), analyses\n"
        "every trip, marks refuelling and prints the trips. No address lookup, no workbook.");
    parser.addPositionalArgument("FOLDER", "The folder of record files (*.clb).");
    const QCommandLineOption utc("utc", "Keep the GPS receiver's UTC times (no shift to Central European time).");
    const QCommandLineOption format("format", "Output format: json (default) or csv.", "FORMAT", "json");
    parser.addOptions({utc, format});
    // A returned value ends the command with that status; past this point, at(0) below counts on
    // FOLDER being there.
    if (const auto exit = ParseCommandLine(parser, args, 1))
        return *exit;
    const QString formatName = parser.value(format);
    // Tested before the folder is read, so a mistyped format costs no analysis. The comparison is
    // case-sensitive: JSON in capitals is refused.
    if (formatName != "json" && formatName != "csv") {
        PrintError("--format takes json or csv, not '" + formatName + "'.");
        return kExitUsage;
    }

    // As a folder chooser would give it: absolute, without "." or a trailing "/".
    const std::string folder = ChosenFolder(parser.positionalArguments().at(0));
    TripsHost host;
    // No list at all means failure; an empty list is a valid result and goes on to print [] or the
    // bare CSV header with status 0.
    std::optional<TripList> trips = FindRecordFiles(folder, host);
    if (!trips) {
        PrintError("jizdomat: cannot enter the folder " + QString::fromStdString(folder));
        return kExitFailed;
    }
    // Without --utc the second argument is true and the times are shifted. Of the three callbacks,
    // the middle one alone does something: it reports a skipped fix on stderr, which leaves the
    // exit status as it is.
    AnalyseRun(*trips, !parser.isSet(utc),
               {[](const TripRecord&) {},
                [&host](const SkippedFix& skipped) { host.ReportWarning(SkippedFixWarning(skipped)); },
                [](const TripRecord&) {}});
    // Has to come before the printing, which shows bRefuelled and dRefuelledAmount.
    MarkRefuelling(*trips);

    if (formatName == "json")
        PrintJson(*trips);
    else
        PrintCsv(*trips);
    return kExitOk;  // a failed write of the listing is judged by FinishOutput
}

}  // namespace jizdomat::cli
