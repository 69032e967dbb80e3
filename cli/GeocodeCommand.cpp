// jizdomat geocode: one reverse-geocoding lookup of a position, printed as one
// JSON object: the status, whether the place cache answered, then the place
// record's fields by their names.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/JsonText.h"
#include "cli/ServerOptions.h"
#include "nominatim/Nominatim.h"
#include "places/OfflinePlaceText.h"
#include "places/PlaceCache.h"
#include "places/PlaceStorePaths.h"
#include "profile/Profile.h"

namespace jizdomat::cli {

namespace {

constexpr std::uint32_t kErrorNotFound = 1168;  // no place within reach of the position

// The keys are the same for a found place, a cached one and a failed lookup: a failure shows in
// "status" and leaves the fields of an untouched place as they were made. Callers print this
// object even when they have already put a message on stderr.
std::string PlaceJson(HRESULT status, bool cached, const CNominatimPlace& place)
{
    char statusText[16];
    std::snprintf(statusText, sizeof statusText, "0x%08X", static_cast<unsigned>(status));
    std::string json = "{\"status\": \"" + std::string(statusText) + "\"";
    json += std::string(", \"cached\": ") + (cached ? "true" : "false");
    auto text = [&json](const char* name, const std::string& value) {
        json += ", \"" + std::string(name) + "\": " + JsonString(value);
    };
    text("m_strPlaceId", place.m_strPlaceId);
    // The OSM type is a number, so it is added here unquoted instead of through the lambda, which
    // makes strings.
    json += ", \"m_nOsmType\": " + std::to_string(place.m_nOsmType);
    text("m_strOsmId", place.m_strOsmId);
    text("m_strDisplayName", place.m_strDisplayName);
    text("m_strHouseNumber", place.m_strHouseNumber);
    text("m_strRoad", place.m_strRoad);
    text("m_strVillage", place.m_strVillage);
    text("m_strTown", place.m_strTown);
    text("m_strCity", place.m_strCity);
    text("m_strCounty", place.m_strCounty);
    text("m_strPostcode", place.m_strPostcode);
    text("m_strCountry", place.m_strCountry);
    text("m_strCountryCode", place.m_strCountryCode);
    return json + "}\n";
}

// The offline places answer with the place text and the country code; no
// request, no cache. A file that cannot be read, or no place near enough, is
// a failed lookup.
int PrintOfflinePlace(const std::string& path, double lat, double lon)
{
    OfflineGazetteer gazetteer;
    // The status passes through three stages: opening the file, reading the part around the
    // position, and, when both went well but nothing was near, "not found". The last one alone
    // gets no line on stderr.
    HRESULT status = gazetteer.Open(path);
    std::optional<GazetteerMatch> match;
    if (Succeeded(status)) {
        match = gazetteer.PlaceAt(lat, lon);
        status = gazetteer.Status();  // the part of the file this position needs may be damaged
    }
    if (Failed(status))
        PrintError(QString::fromStdString("The offline places file " + path + " cannot be read (" +
                                          DescribeGazetteerStatus(status) + ")."));
    CNominatimPlace place;
    if (match) {
        place.m_strDisplayName = OfflinePlaceText(match);
        // The match holds the country code as two letters, which are lowered one by one ("CZ"
        // gives "cz"). tolower is undefined for a negative char, hence the inner casts.
        place.m_strCountryCode = {static_cast<char>(std::tolower(static_cast<unsigned char>(match->countryCode[0]))),
                                  static_cast<char>(std::tolower(static_cast<unsigned char>(match->countryCode[1])))};
    } else if (Succeeded(status)) {
        // A readable file with no place in reach still has a success status here; without this
        // change the command would print success with empty fields and exit with 0.
        status = HResultFromError(kErrorNotFound);
    }
    std::fputs(PlaceJson(status, false, place).c_str(), stdout);
    return status == S_OK ? kExitOk : kExitFailed;
}

}  // namespace

// Usage errors are settled first, so a wrong option or position ends with status 2 before a places
// file, the cache or a server is touched. After that the offline places answer alone, or else the
// cache is tried before the server.
int RunGeocodeCommand(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Looks up the address of one position (decimal degrees, negative south and west) and\n"
        "prints the answer as one JSON object. A place the same server gave near it before comes\n"
        "from the place cache (\"cached\": true, no request); otherwise one Nominatim request.\n"
        "With --server offline the offline places answer: no request and no cache.");
    parser.addPositionalArgument("LAT", "Latitude in decimal degrees.");
    parser.addPositionalArgument("LON", "Longitude in decimal degrees.");
    // Made before the parse, since the parser has to know all options by then.
    const ServerOptions serverOptions(parser);
    const QCommandLineOption noCache("no-cache", "Neither read nor write the place cache.");
    parser.addOption(noCache);
    // The two options named here take a value, which must stay beside them even when it is a
    // number: "--server 2 -33.5 14.25" becomes "--server 2 -- -33.5 14.25". A new option with a
    // value has to be added to this list.
    if (const auto exit = ParseCommandLine(parser, NumbersAfterOptions(args, {"--server", "--nominatim-url"}), 2))
        return *exit;

    const std::optional<ServerChoice> choice = serverOptions.Read(parser);
    if (!choice)
        return kExitUsage;
    CNominatimQuery query;
    bool latOk = false;
    bool lonOk = false;
    query.m_dLatitude = parser.positionalArguments().at(0).toDouble(&latOk);
    query.m_dLongitude = parser.positionalArguments().at(1).toDouble(&lonOk);
    // NaN fails both comparisons; an infinity fails the range.
    const bool inRange = std::abs(query.m_dLatitude) <= 90 && std::abs(query.m_dLongitude) <= 180;
    if (!latOk || !lonOk || !inRange) {
        PrintError("LAT and LON are decimal degrees, LAT from -90 to 90 and LON from -180 to 180, "
                   "e.g. 50.087451 14.420671.");
        return kExitUsage;
    }

    if (!choice->strOfflinePlacesPath.empty())
        return PrintOfflinePlace(choice->strOfflinePlacesPath, query.m_dLatitude, query.m_dLongitude);

    // The cache as a Load uses it: the same server's place within the reuse
    // distance answers, a new answer is kept; a cache that cannot be used is
    // one line on stderr and the server is asked.
    const std::string lookupUrl = NominatimReverseUrl(choice->servers, choice->server);
    // An empty path leaves the cache unopened, and the IsOpen checks below then skip both the
    // search and the storing. So --no-cache needs no branch of its own further down.
    const std::string cachePath = parser.isSet(noCache) ? std::string() : DefaultPlaceCachePath();
    PlaceCache cache;
    if (!cachePath.empty()) {
        // A failure here is only reported; the lookup goes on without the cache.
        const HRESULT hr = cache.Open(cachePath);
        if (Failed(hr))
            PrintError(QString::fromStdString("The place cache " + cachePath + " cannot be used (" +
                                              DescribeStoreStatus(hr) + "); the server is asked."));
        else if (!cache.SetAsidePath().empty())
            PrintError(QString::fromStdString("The place cache " + cachePath + " was damaged; it is kept as " +
                                              cache.SetAsidePath() + " and started anew."));
    }
    // One time serves both the search and the storing, so the two agree on what "now" is.
    const std::time_t now = std::time(nullptr);
    CNominatimPlace place;
    if (cache.IsOpen() && cache.Find(lookupUrl, query.m_dLatitude, query.m_dLongitude,
                                     ReadPlaceReuseMeters(QCoreApplication::applicationName()), now, place) == S_OK) {
        std::fputs(PlaceJson(S_OK, true, place).c_str(), stdout);
        return kExitOk;
    }
    // Find was given this record to fill, so the server's answer starts from an empty one and
    // nothing of an unsuccessful search can show in the output.
    place = CNominatimPlace();
    CNominatim client(choice->servers);
    const HRESULT status = client.ReverseGeocode(query, place, ServerNumber(choice->server));
    client.CloseConnection();
    // The JSON would show this case only as a status number, so the missing HTTP library gets a
    // readable line as well.
    if (status == HResultFromError(ERROR_MOD_NOT_FOUND))
        PrintError(QString::fromStdString(NoHttpLibraryMessage()));
    // Only a full success is kept, so a failed lookup is not stored as an answer. When storing
    // fails, the address is still printed and the exit status still follows the lookup.
    if (status == S_OK && cache.IsOpen()) {
        if (const HRESULT hr = cache.Store(lookupUrl, query.m_dLatitude, query.m_dLongitude, place, now); Failed(hr))
            PrintError(QString::fromStdString("The answer could not be kept in the place cache " + cachePath + " (" +
                                              DescribeStoreStatus(hr) + ")."));
    }
    std::fputs(PlaceJson(status, false, place).c_str(), stdout);
    return status == S_OK ? kExitOk : kExitFailed;
}

}  // namespace jizdomat::cli
