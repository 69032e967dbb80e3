// jizdomat places: the named places (add, list, remove) and the place cache
// (clear-cache). Named places live with the user's data, the cache with the
// user's cached data (places/PlaceStorePaths.h), so clearing one never
// touches the other.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/ArgumentBytes.h"
#include "cli/CsvText.h"
#include "cli/JsonText.h"
#include "loadrun/NamedPlaceInBook.h"
#include "profile/Profile.h"
#include "places/NamedPlaces.h"
#include "places/PlaceCache.h"
#include "places/PlaceStorePaths.h"
#include "tripbook/BookError.h"

namespace jizdomat::cli {

namespace {

// Handles the four actions on named places and on the cache of addresses the servers gave, and
// turns each outcome into an exit status. RunPlacesCommand picks the handler and hands it a
// rearranged argument list; each handler parses that with its own parser before it touches a file.
// Add, List and Remove reach the named places through OpenNamedPlaces, while ClearCache works on
// the cache alone. Add stores the place first and only then, with --apply, changes the rows of a
// book, so the place stays stored when the book fails. Results go to stdout, failures to
// PrintError.
const char kUsage[] = "Usage: jizdomat places add NAME LAT LON [--radius METERS] [--purpose TEXT]\n"
                      "                           [--kind business|private] [--apply BOOK]\n"
                      "       jizdomat places list [--format json|csv]\n"
                      "       jizdomat places remove NAME\n"
                      "       jizdomat places clear-cache\n"
                      "\n"
                      "A named place gives its name as the address of every departure and arrival\n"
                      "within its radius (default 150 m; the nearest place when several reach);\n"
                      "no server is asked for them. Adding an existing name replaces that place.\n"
                      "A place's purpose and kind go into the trip book's columns P and Q of the\n"
                      "new trips that arrive there (the kind also of those that leave from there).\n"
                      "With --apply, the rows of BOOK already written whose trips leave or arrive\n"
                      "within the place take its name where their cell still holds what the program\n"
                      "wrote (\"?\", or the text of the named places, the cache or the offline places;\n"
                      "no server is asked), and its purpose and kind where P and Q are empty; the\n"
                      "rows changed are printed, one number a line.\n"
                      "clear-cache forgets every address the servers gave (also a damaged cache that\n"
                      "was set aside) and prints each file it cleared or removed; named places stay.\n";

// Gives back an exit status when the store can't be used and nothing when it is open, so a caller
// returns the status as it is. Add passes create as true; List and Remove pass false and call this
// only after they have seen the file exist.
std::optional<int> OpenNamedPlaces(NamedPlaces& store, bool create)
{
    const std::string path = DefaultNamedPlacesPath();
    if (path.empty()) {
        PrintError("jizdomat: neither XDG_DATA_HOME nor HOME is set: there is nowhere to keep named places.");
        return kExitFailed;
    }
    const HRESULT hr = store.Open(path, create);
    if (Failed(hr)) {
        QString text = QString::fromStdString("jizdomat: the named places in " + path +
                                              " cannot be used: " + DescribeStoreStatus(hr) + ".");
        // Only damage gets the advice to move the file away; for another failure, such as a file
        // that can't be opened, that would cost the user good places.
        if (IsDamagedStatus(hr))
            text += " The file is left as it is; move it away to start a new one.";
        PrintError(text);
        return kExitFailed;
    }
    return std::nullopt;
}

// The place just stored, written into the rows of the book already there;
// `others` are the named places besides it, whose texts it may replace.
int ApplyToBook(const std::string& book, const NamedPlace& place, std::vector<NamedPlace> others)
{
    // Add has stored the place by now, so the message says so: only the book part failed, and the
    // place need not be entered again.
    if (::access(book.c_str(), F_OK) != 0) {
        PrintError(QString::fromStdString("jizdomat: there is no trip book at " + book + "; the place is stored."));
        return kExitFailed;
    }
    const QString application = QCoreApplication::applicationName();
    // These are the sources of the texts the program itself may have put into an address cell. A
    // cell is renamed only when its text can be traced to one of them or is "?", which keeps the
    // user's own wording.
    KnownPlaceSources sources;
    sources.namedPlaces = std::move(others);
    sources.strCachePath = DefaultPlaceCachePath();
    sources.strOfflinePlacesPath = OfflinePlacesPath(application);
    sources.servers = ReadNominatimServers(application);
    sources.dReuseMeters = ReadPlaceReuseMeters(application);
    try {
        // The loop's range is worked out before the first pass, so a BookError from the book
        // leaves stdout without a single row number.
        for (const int row : ChangedRows(ApplyNamedPlaceToBook(book, place, sources)))
            std::printf("%d\n", row);
    } catch (const BookError& e) {
        PrintError(QString::fromStdString(e.what()));
        return kExitFailed;
    }
    return kExitOk;
}

// Checks all arguments, then stores, then applies. A usage error therefore leaves both the store
// and the book untouched.
int Add(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("Names a place: departures and arrivals within its radius get NAME as address.");
    parser.addPositionalArgument("NAME", "The name (UTF-8), unique among the named places.");
    parser.addPositionalArgument("LAT", "Latitude in decimal degrees, negative south.");
    parser.addPositionalArgument("LON", "Longitude in decimal degrees, negative west.");
    const QCommandLineOption radius("radius", "Radius in metres (default 150).", "METERS", "150");
    const QCommandLineOption purpose("purpose", "The purpose of trips there (column P), e.g. a customer.", "TEXT");
    const QCommandLineOption kind("kind", "business or private (column Q) for trips there.", "KIND");
    const QCommandLineOption apply("apply",
                                   "Also name the place in the rows of this trip book already written (their "
                                   "record files still there); prints the rows changed.",
                                   "BOOK");
    parser.addOptions({radius, purpose, kind, apply});
    // QCommandLineParser takes an argument with a leading dash for an option, which a southern
    // latitude such as -33.9 would run into. The list holds this command's options that take a
    // value; a new one of that sort belongs there too. The count of 3 is what makes at(0) to at(2)
    // below valid.
    if (const auto exit =
            ParseCommandLine(parser, NumbersAfterOptions(args, {"--radius", "--purpose", "--kind", "--apply"}), 3))
        return *exit;
    const QStringList values = parser.positionalArguments();
    bool latOk = false;
    bool lonOk = false;
    bool radiusOk = false;
    NamedPlace place;
    const std::optional<std::string> name = TextArgument(values.at(0), "The place's name");
    // Without --purpose the parser gives an empty text, and the place is stored with an empty
    // purpose.
    const std::optional<std::string> purposeText = TextArgument(parser.value(purpose), "--purpose");
    if (!name || !purposeText)
        return kExitUsage;
    place.strName = *name;
    place.dLat = values.at(1).toDouble(&latOk);
    place.dLon = values.at(2).toDouble(&lonOk);
    place.dRadius = parser.value(radius).toDouble(&radiusOk);
    place.strPurpose = *purposeText;
    // TripKindFromName has to run first, as it fills place.kind for the second test. A name that
    // stands for TripKind::None is refused too, so --kind can't be used to say "no kind".
    if (parser.isSet(kind) &&
        (!TripKindFromName(parser.value(kind).toStdString(), place.kind) || place.kind == TripKind::None)) {
        PrintError("--kind takes business or private, not '" + parser.value(kind) + "'.");
        return kExitUsage;
    }
    if (!latOk || !lonOk || !radiusOk || !IsValidNamedPlace(place)) {
        PrintError("places add takes a name, a latitude within ±90, a longitude within ±180 (decimal degrees)\n"
                   "and a radius above 0 metres, e.g. places add Domov 49.1951 16.6068 --radius 100.");
        return kExitUsage;
    }
    NamedPlaces store;
    // Opened with create only after every check, so a mistyped first command leaves no new file
    // behind.
    if (const auto exit = OpenNamedPlaces(store, true))
        return *exit;
    const HRESULT hr = store.Add(place);
    if (Failed(hr)) {
        PrintError(QString::fromStdString("jizdomat: the named place cannot be stored: " + DescribeStoreStatus(hr)));
        return kExitFailed;
    }
    if (!parser.isSet(apply))
        return kExitOk;
    std::vector<NamedPlace> others;
    // Read after the new place was stored, so the list includes it. A failed read doesn't end the
    // command: the place is stored, and with no others fewer texts in the book count as
    // replaceable.
    if (Failed(store.List(others)))
        others.clear();
    // After adding Domov to a store with Firma, the list holds both and only Firma stays in
    // `others`.
    std::erase_if(others, [&](const NamedPlace& p) { return p.strName == place.strName; });
    return ApplyToBook(PathBytes(parser.value(apply)), place, std::move(others));
}

// The whole output is built before anything is printed, so a store that fails leaves stdout empty.
// Having no places is a success: "[]" in JSON, the header line alone in CSV.
int List(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Prints the named places: name, latitude, longitude, radius in metres, purpose and kind.");
    const QCommandLineOption format("format", "Output format: json (default) or csv.", "FORMAT", "json");
    parser.addOption(format);
    if (const auto exit = ParseCommandLine(parser, args, 0))
        return *exit;
    const QString formatName = parser.value(format);
    if (formatName != "json" && formatName != "csv") {
        PrintError("--format takes json or csv, not '" + formatName + "'.");
        return kExitUsage;
    }
    std::vector<NamedPlace> places;
    // No file yet: no places, and listing them makes none.
    if (!DefaultNamedPlacesPath().empty() && ::access(DefaultNamedPlacesPath().c_str(), F_OK) == 0) {
        NamedPlaces store;
        if (const auto exit = OpenNamedPlaces(store, false))
            return *exit;
        // Unlike in Add, a failed read ends the command here, because an empty list would pass for
        // the answer.
        if (const HRESULT hr = store.List(places); Failed(hr)) {
            PrintError(QString::fromStdString("jizdomat: the named places cannot be read: " + DescribeStoreStatus(hr)));
            return kExitFailed;
        }
    }
    std::string out;
    if (formatName == "json") {
        out = "[";
        for (std::size_t i = 0; i < places.size(); ++i) {
            const NamedPlace& p = places[i];
            // The separator comes before each entry, a comma from the second one on, so no comma
            // trails the last.
            out += (i == 0 ? "\n  {\"name\": " : ",\n  {\"name\": ") + JsonString(p.strName) +
                   ", \"lat\": " + JsonNumber(p.dLat) + ", \"lon\": " + JsonNumber(p.dLon) +
                   ", \"radius\": " + JsonNumber(p.dRadius) + ", \"purpose\": " + JsonString(p.strPurpose) +
                   ", \"kind\": " + JsonString(TripKindName(p.kind)) + "}";
        }
        out += places.empty() ? "]\n" : "\n]\n";
    } else {
        out = "name,lat,lon,radius,purpose,kind\n";
        for (const NamedPlace& p : places) {
            // Name and purpose are the user's free text and go through CsvText; the numbers and
            // the kind's fixed word are written directly.
            out += CsvText(p.strName) + "," + NumberText(p.dLat) + "," + NumberText(p.dLon) + "," +
                   NumberText(p.dRadius) + "," + CsvText(p.strPurpose) + "," + TripKindName(p.kind) + "\n";
        }
    }
    std::fputs(out.c_str(), stdout);
    return kExitOk;
}

// Succeeds only when a place was really removed; an unknown name and a missing file end alike,
// with the same message.
int Remove(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("Forgets the named place NAME.");
    parser.addPositionalArgument("NAME", "The name of the place.");
    if (const auto exit = ParseCommandLine(parser, NumbersAfterOptions(args, {}), 1))
        return *exit;
    const std::optional<std::string> given = TextArgument(parser.positionalArguments().at(0), "The place's name");
    if (!given)
        return kExitUsage;
    const std::string& name = *given;
    NamedPlaces store;
    // If there is nowhere to keep data, the path is empty and access fails on it, which also comes
    // out as "no named place".
    const bool anyNamed = ::access(DefaultNamedPlacesPath().c_str(), F_OK) == 0;
    if (anyNamed) {
        if (const auto exit = OpenNamedPlaces(store, false))
            return *exit;
    }
    // S_FALSE is a success code among HRESULTs, so Failed wouldn't catch it and it needs its own
    // test before that one.
    const HRESULT hr = anyNamed ? store.Remove(name) : S_FALSE;
    if (hr == S_FALSE) {
        PrintError(QString::fromStdString("jizdomat: there is no named place '" + name + "'."));
        return kExitFailed;
    }
    if (Failed(hr)) {
        PrintError(QString::fromStdString("jizdomat: the named place cannot be removed: " + DescribeStoreStatus(hr)));
        return kExitFailed;
    }
    return kExitOk;
}

// Having nothing to clear is a success without output; the printed lines name just the files that
// were cleared or removed.
int ClearCache(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Forgets every address kept in the place cache, also in a damaged cache that was set\n"
        "aside, and prints each file cleared or removed; named places stay.");
    if (const auto exit = ParseCommandLine(parser, args, 0))
        return *exit;
    const std::string path = DefaultPlaceCachePath();
    if (path.empty())
        return kExitOk;  // nowhere to keep anything
    // Only an existing cache is opened, so "Cleared" is never printed for a file that wasn't
    // there.
    if (::access(path.c_str(), F_OK) == 0) {
        PlaceCache cache;
        HRESULT hr = cache.Open(path);
        if (Succeeded(hr))
            hr = cache.Clear();
        if (Failed(hr)) {
            PrintError(QString::fromStdString("jizdomat: the place cache " + path +
                                              " cannot be cleared: " + DescribeStoreStatus(hr) + "."));
            return kExitFailed;
        }
        std::printf("Cleared: %s\n", path.c_str());
    }
    // A damaged cache set aside earlier still holds the old history.
    for (const std::string& removed : PlaceCache::RemoveSetAside(path))
        std::printf("Removed: %s\n", removed.c_str());
    return kExitOk;
}

}  // namespace

int RunPlacesCommand(const QStringList& args)
{
    // value(1) gives an empty text when no action was typed; that matches no branch and ends with
    // the usage on stderr.
    const QString action = args.value(1);
    // QCommandLineParser skips the first element as the program's name, so the action is folded
    // into it: places, remove, Domov becomes "places remove", Domov, and the handler counts one
    // positional argument.
    const QStringList rest = QStringList{"places " + action} + args.mid(2);
    if (action == "add")
        return Add(rest);
    if (action == "list")
        return List(rest);
    if (action == "remove")
        return Remove(rest);
    if (action == "clear-cache")
        return ClearCache(rest);
    // Asked for, the usage is a result on stdout with status 0; after a wrong action the same text
    // is an error on stderr.
    if (action == "--help" || action == "-h") {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

}  // namespace jizdomat::cli
