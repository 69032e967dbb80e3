// jizdomat load: the dialog's Load command on the command line. The folder
// argument stands for the folder chooser's answer; the list box becomes stdout
// (one analysed record file a line, in analysis order) and every message box
// becomes a line on stderr, and so does the count of where the addresses came
// from. The trips are written as the rules classify them (no review); with
// --dry-run stdout holds the rows as JSON instead, and nothing is written.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

#include "cli/ArgumentBytes.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/JsonText.h"
#include "cli/ServerOptions.h"
#include "cli/StopSignal.h"
#include "loadrun/LoadRun.h"
#include "profile/Profile.h"

namespace jizdomat::cli {

namespace {

// Answers the Load's calls from the command's options. Two flags carry state from one call to the
// next: m_bProgressLineOpen, so that Say knows when to end a progress line, and m_bRowsShown, so
// that a dry run prints its JSON array once, with rows or empty.
class CommandLineHost : public LoadHost {
public:
    // Progress is shown only when stderr is a terminal; in a log file or a pipe the carriage
    // returns would pile up as one long line.
    CommandLineHost(std::string folder, bool offline, bool dryRun)
        : m_strFolder(std::move(folder)), m_bProgress(isatty(fileno(stderr)) != 0), m_bOffline(offline),
          m_bDryRun(dryRun)
    {
    }

    std::optional<std::string> ChooseRecordFolder() override { return m_strFolder; }
    void ResetRecordList() override { }
    void InsertRecordLine(const std::string& recordFile) override
    {
        if (m_bDryRun)
            return;  // stdout is the JSON's
        std::printf("%s\n", recordFile.c_str());
        // Stdout is buffered in blocks when it goes to a pipe or a file; the flush lets a reader
        // see each record file as it is analysed.
        std::fflush(stdout);
    }
    // The two lists run in parallel: sources[i] belongs to trips[i] and is read without a check,
    // so sources must be at least as long as trips.
    void ReportRowsNotWritten(const TripList& trips, const std::vector<TripClassSources>& sources) override
    {
        std::string out = "[";
        // The separator goes before each row, so there is no comma after the last one: two rows
        // give "[", the first row, a comma, the second row, "]".
        for (std::size_t i = 0; i < trips.size(); ++i)
            out += std::string(i == 0 ? "\n" : ",\n") + RowJson(trips[i], sources[i]);
        std::printf("%s\n]\n", out.c_str());
        m_bRowsShown = true;
    }
    // A dry run that found nothing new still answers with its rows: none.
    void ShowNoRowsUnlessShown()
    {
        // RunLoadCommand calls this after a finished run only, so a failed or stopped run does not
        // print an empty array that reads as "nothing new".
        if (m_bDryRun && !m_bRowsShown)
            std::printf("[]\n");
    }
    void ShowMessage(const std::string& text) override { Say(text); }
    void ReportRunError(const std::string& message) override { Say(message); }
    void ReportWarning(const std::string& message) override { Say(message); }
    bool StopRequested() override { return StopSignalled(); }
    void ReportPlaceCounts(const PlaceCounts& c) override
    {
        if (c.nNamed + c.nCached + c.nServer + c.nOffline + c.nFailed == 0)
            return;  // no trip, nothing looked up
        // An offline run has no server and its cache path is cleared in RunLoadCommand, so those
        // two counts are left out of the line.
        if (m_bOffline) {
            Say("Addresses: " + std::to_string(c.nNamed) + " from named places, " + std::to_string(c.nOffline) +
                " from the offline places, " + std::to_string(c.nFailed) + " failed.");
            return;
        }
        Say("Addresses: " + std::to_string(c.nNamed) + " from named places, " + std::to_string(c.nCached) +
            " from the cache, " + std::to_string(c.nServer) + " from the server, " + std::to_string(c.nFailed) +
            " failed.");
    }
    void ReportProgress(Stage stage, int done, int total) override
    {
        if (!m_bProgress)
            return;
        // The carriage return puts each count over the one before it, and the line feed comes only
        // with the last: "3 of 10" leaves the line open, "10 of 10" ends it.
        std::fprintf(stderr, "\r%s %d of %d%s", stage == Stage::Analysis ? "Analysing files" : "Looking up places",
                     done, total, done == total ? "\n" : "");
        std::fflush(stderr);
        // Say reads this to decide whether a message first needs a line feed.
        m_bProgressLineOpen = done != total;
    }

    // Every message of the run goes through here, including the stop message from RunLoadCommand;
    // PrintError knows nothing of an open progress line.
    void Say(const std::string& text)
    {
        // A message never goes onto the end of a progress line.
        if (m_bProgressLineOpen)
            std::fputc('\n', stderr);
        m_bProgressLineOpen = false;
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
    }

private:
    static std::string SourceJson(ClassSource source)
    {
        // No source is a bare null, not the string "null", so a reader of the JSON can tell it
        // from a source's name.
        return source == ClassSource::None ? "null" : JsonString(ClassSourceName(source));
    }

    // The fields of a row as the book would get them, with the record file.
    static std::string RowJson(const TripRecord& t, const TripClassSources& sources)
    {
        // The distance is the one BookKm gives for the book, not a field of the record. It must be
        // finite, as JsonNumber would write an infinity or NaN as a word that JSON does not allow.
        const double km = BookKm(t);
        return "  {\"date\": " + JsonString(t.strDepartureDate) + ", \"time\": " + JsonString(t.strDepartureTime) +
               ", \"from\": " + JsonString(t.strDeparturePlace) + ", \"to\": " + JsonString(t.strArrivalPlace) +
               ", \"km\": " + JsonNumber(km) + ", \"purpose\": " + JsonString(t.strPurpose) +
               ", \"kind\": " + JsonString(TripKindName(t.kind)) + ", \"driver\": " + JsonString(t.strDriver) +
               ", \"record_file\": " + JsonString(t.strRecordFile) +
               ", \"purpose_source\": " + SourceJson(sources.purpose) +
               ", \"kind_source\": " + SourceJson(sources.kind) + "}";
    }

    std::string m_strFolder;
    bool m_bProgress;
    bool m_bProgressLineOpen = false;
    bool m_bOffline;  // the offline places answer instead of a server
    bool m_bDryRun;
    bool m_bRowsShown = false;
};

}  // namespace

// Settings are built in layers: the profile's values first, then the options over them, so the
// assignments below must stay after ReadLoadSettings. Options are checked before the host is made,
// and the outcome of RunLoad then decides the exit status.
int RunLoadCommand(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Reads the record files of FOLDER (or of its subfolders when it holds none), looks up\n"
        "the departure and arrival addresses and appends one row per trip to the trip book.");
    parser.addPositionalArgument("FOLDER", "The folder of record files (*.clb).");
    const QCommandLineOption workbook("workbook", "The trip-book workbook (.xls). Default: the dialog's stored path.",
                                      "PATH");
    const QCommandLineOption utc("utc", "Keep the GPS receiver's UTC times (no shift to Central European time).");
    const QCommandLineOption again("again", "Append also the trips the trip book already holds (same record file, "
                                            "departure date and time); without it they are left out.");
    const QCommandLineOption noCache("no-cache", "Neither read nor write the place cache: every address not named "
                                                 "is asked of the server.");
    const QCommandLineOption driver("driver",
                                    "The driver written into column S for this run (default: the "
                                    "profile value Driver).",
                                    "NAME");
    const QCommandLineOption dryRun("dry-run", "Print the rows the run would append as JSON on stdout (with the "
                                               "source of each purpose and kind) and write nothing: neither the "
                                               "trip book nor the place cache.");
    const QCommandLineOption vehicle("vehicle",
                                     "The vehicle of this trip book (its registration plate), kept in the "
                                     "profile for the book and printed by report.",
                                     "TEXT");
    parser.addOptions({workbook, utc, again, noCache, driver, dryRun, vehicle});
    // Has to come before the parse, like the options added above.
    const ServerOptions serverOptions(parser);
    if (const auto exit = ParseCommandLine(parser, args, 1))
        return *exit;

    const std::optional<ServerChoice> choice = serverOptions.Read(parser);
    if (!choice)
        return kExitUsage;
    std::optional<std::string> driverName;
    // The assignment inside the condition keeps three cases apart: no --driver leaves driverName
    // empty, valid text fills it, and bytes that are not UTF-8 end the command, TextArgument
    // having printed why.
    if (parser.isSet(driver) && !(driverName = TextArgument(parser.value(driver), "--driver")))
        return kExitUsage;
    std::string kindWarning;
    std::string workHoursError;
    // The two texts come back filled when the profile holds something wrong. The first is only a
    // warning and the run goes on; the second ends the command as a usage error.
    LoadSettings settings = ReadLoadSettings(QCoreApplication::applicationName(), kindWarning, workHoursError);
    if (!kindWarning.empty())
        PrintError(QString::fromStdString(kindWarning));
    if (!workHoursError.empty()) {
        PrintError(QString::fromStdString(workHoursError));
        return kExitUsage;
    }
    // The path is taken as bytes, not text, because a file name need not be UTF-8.
    settings.strXlsPath = parser.isSet(workbook) ? PathBytes(parser.value(workbook))
                                                 : ReadLastXlsFile(QCoreApplication::applicationName());
    settings.bAdjustTime = !parser.isSet(utc);
    settings.appendBookedTrips = parser.isSet(again);
    settings.server = choice->server;
    settings.servers = choice->servers;
    settings.strOfflinePlacesPath = choice->strOfflinePlacesPath;
    // An empty cache path means a run without the cache. Offline places imply it, whether or not
    // --no-cache was given.
    if (parser.isSet(noCache) || !choice->strOfflinePlacesPath.empty())
        settings.strPlaceCachePath.clear();
    // Only a given --driver replaces the profile's driver.
    if (driverName)
        settings.strDriver = *driverName;
    settings.bDryRun = parser.isSet(dryRun);

    if (parser.isSet(vehicle)) {
        // Spaces around the plate are dropped before it is checked and stored.
        const std::optional<std::string> plate = TextArgument(parser.value(vehicle).trimmed(), "--vehicle");
        if (!plate)
            return kExitUsage;
        // The vehicle is stored under the book's path, so this must come after strXlsPath has been
        // settled, be it from --workbook or from the profile.
        WriteBookVehicle(QCoreApplication::applicationName(), settings.strXlsPath, *plate);
    }
    // The absolute form serves both as the chooser's answer and in the message for a folder that
    // cannot be entered.
    const std::string folder = ChosenFolder(parser.positionalArguments().at(0));
    CommandLineHost host(folder, !settings.strOfflinePlacesPath.empty(), settings.bDryRun);
    // Set up before the run starts, so that StopRequested can report a signal that arrives at any
    // point of it and the run can end as Stopped.
    CatchStopSignals();
    switch (RunLoad(host, settings)) {
    case LoadOutcome::Finished:
        host.ShowNoRowsUnlessShown();
        return kExitOk;
    case LoadOutcome::FolderNotEntered:
        PrintError("jizdomat: cannot enter the folder " + QString::fromStdString(folder));
        return kExitFailed;
    case LoadOutcome::Stopped:
        // Said through the host, since a stop may come in the middle of a progress line.
        host.Say("Načítání bylo zastaveno. Kniha jízd zůstala beze změny.");
        return kExitStopped;
    // Nothing is printed for these two here; they only give exit status 1.
    case LoadOutcome::Cancelled:
    case LoadOutcome::Failed:
        break;
    }
    return kExitFailed;
}

}  // namespace jizdomat::cli
