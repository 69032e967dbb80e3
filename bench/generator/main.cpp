// generate_records: writes a realistic car-logger record file (*.clb) of a drive
// around Brno at one fix a second; the same seed always gives the same file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "records/CalendarTime.h"
#include "Drive.h"
#include "RecordWriter.h"
#include "Road.h"

namespace {

using namespace jizdomat;
using namespace jizdomat::generator;

const char kUsage[] = "Usage: generate_records OUTPUT_FILE --seconds N [--seed S] [--start YYYY-MM-DDTHH:MM:SS]\n"
                      "                        [--odometer KM] [--fuel LITRES] [--nmea-only NMEA_FILE]\n"
                      "\n"
                      "Writes a record file of an N-second drive around Brno, one GPS fix a second.\n"
                      "  --seconds N      length of the recording\n"
                      "  --seed S         picks the drive (default 1); the same seed gives the same file\n"
                      "  --start T        UTC time of the first fix (default 2024-05-14T05:30:00)\n"
                      "  --odometer KM    odometer at the start (default from the seed); the car starts\n"
                      "                   where a drive ending at that reading stopped\n"
                      "  --fuel LITRES    fuel level at the start (default from the seed)\n"
                      "  --nmea-only F    also write the status-A $GPRMC sentences alone, one a line, to F\n"
                      "The last line printed gives the options that continue the drive in a new file.\n";

// An empty strOutput and nSeconds 0 mean "not given" and are refused at the end of ParseOptions.
// An unset odometer or fuel level makes main draw one from the seed.
struct Options {
    std::string strOutput;
    std::string strNmea;
    long nSeconds = 0;
    unsigned long long nSeed = 1;
    std::string strStart = "2024-05-14T05:30:00";
    std::optional<double> dOdometer;
    std::optional<double> dFuel;
};

bool ParseNumber(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    // The whole text must be a number: "12x" stops before the end, and an empty text leaves `end`
    // at its start.
    return end != text && *end == '\0';
}

bool ParseSeed(const char* text, unsigned long long& seed)
{
    char* end = nullptr;
    seed = std::strtoull(text, &end, 10);
    // strtoull by itself would skip leading spaces and accept a minus sign, turning "-1" into a
    // huge seed, so the first character must be a digit. That also refuses an empty text.
    return *text >= '0' && *text <= '9' && *end == '\0';
}

// Each option's branch tests its value as part of the condition, so a missing or bad value falls
// through to the error branch just as an unknown option does.
std::optional<Options> ParseOptions(int argc, char* argv[])
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        double number = 0.0;
        if (arg == "--seconds" && hasValue && ParseNumber(argv[i + 1], number) && number >= 1 && number <= 1e8) {
            // The upper limit of 1e8 was checked before this cast, so the value also fits the int
            // that main narrows it to. Fractions are dropped: 2.9 gives 2.
            o.nSeconds = static_cast<long>(number);
        } else if (arg == "--seed" && hasValue && ParseSeed(argv[i + 1], o.nSeed)) {
        } else if (arg == "--start" && hasValue) {
            o.strStart = argv[i + 1];
        } else if (arg == "--odometer" && hasValue && ParseNumber(argv[i + 1], number) && number >= 0) {
            o.dOdometer = number;
        } else if (arg == "--fuel" && hasValue && ParseNumber(argv[i + 1], number) && number > 0) {
            o.dFuel = number;
        } else if (arg == "--nmea-only" && hasValue) {
            o.strNmea = argv[i + 1];
        } else if (arg.rfind("--", 0) != 0 && o.strOutput.empty()) {
            o.strOutput = arg;
            // The output file is a single argument, so this skips the extra step below that passes
            // over an option's value. A second such name finds strOutput filled and is refused.
            continue;
        } else {
            std::fprintf(stderr, "generate_records: bad or incomplete option '%s'\n", arg.c_str());
            return std::nullopt;
        }
        ++i;
    }
    if (o.strOutput.empty() || o.nSeconds == 0) {
        std::fputs("generate_records: OUTPUT_FILE and --seconds are required\n", stderr);
        return std::nullopt;
    }
    return o;
}

// Closes a file on the early returns, where the result of fclose no longer matters. On the normal
// path main releases the pointers and checks fclose itself.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The fixed, zero-padded form lets ParseStart compare two times as text, besides serving the
// printed summary.
std::string IsoTime(const CalendarTime& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.nYear, t.nMonth, t.nDay, t.nHour, t.nMinute,
                  t.nSecond);
    return text;
}

// "YYYY-MM-DDTHH:MM:SS" in 2000-2099 (the years a two-digit RMC year can hold).
std::optional<CalendarTime> ParseStart(const std::string& text)
{
    CalendarTime t;
    char tail = 0;
    // The final %c catches anything after the seconds: a clean time converts six fields, "...:00Z"
    // seven, and a shorter text fewer than six.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &t.nYear, &t.nMonth, &t.nDay, &t.nHour, &t.nMinute,
                    &t.nSecond, &tail) != 6)
        return std::nullopt;
    // A time that is not on the calendar (30 February, hour 24) comes back changed.
    if (t.nYear < 2000 || t.nYear > 2099 || t.nMonth < 1 || t.nMonth > 12 ||
        IsoTime(CalendarFromSeconds(SecondsSinceEpoch(t))) != IsoTime(t))
        return std::nullopt;
    return t;
}

}  // namespace

// Returns 0 on success or help, 2 for a bad command line and 1 when a file cannot be opened or
// written.
int main(int argc, char* argv[])
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Checked before any file is opened, because opening with "wb" empties an existing file.
    const std::optional<CalendarTime> start = ParseStart(options->strStart);
    if (!start) {
        std::fprintf(stderr, "generate_records: --start '%s' is not a time YYYY-MM-DDTHH:MM:SS in 2000-2099\n",
                     options->strStart.c_str());
        return 2;
    }

    // One generator serves the settings, the drive and the writer in turn, so the order of these
    // steps decides which numbers each of them gets.
    Random random(options->nSeed);
    DriveSettings settings;
    settings.nStartUtc = SecondsSinceEpoch(*start);
    settings.nSeconds = static_cast<int>(options->nSeconds);
    // value_or evaluates its argument even when the option was given, so the draws happen either
    // way and passing --odometer or --fuel does not shift the ones that follow.
    settings.dOdometerKm = options->dOdometer.value_or(random.Between(8000, 180000) + random.Between(0, 9) / 10.0);
    settings.dFuelLitres = options->dFuel.value_or(random.Between(18.0, 50.0));

    // Binary mode keeps "\n" as one byte on every platform, so the file is the same everywhere and
    // agrees with the byte count printed below.
    File records(std::fopen(options->strOutput.c_str(), "wb"));
    if (!records) {
        std::fprintf(stderr, "generate_records: cannot write %s: %s\n", options->strOutput.c_str(),
                     std::strerror(errno));
        return 1;
    }
    File nmea;
    if (!options->strNmea.empty()) {
        nmea.reset(std::fopen(options->strNmea.c_str(), "wb"));
        if (!nmea) {
            std::fprintf(stderr, "generate_records: cannot write %s: %s\n", options->strNmea.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }

    const Road road;
    Drive drive(road, settings, random);
    std::int64_t lines = 0;
    std::int64_t bytes = 0;
    bool failed = false;
    {
        // The inner block ends the lives of the OutputText objects before the files are closed,
        // since their destructors flush into those files.
        OutputText recordText(records.get());
        std::optional<OutputText> nmeaText;
        if (nmea)
            nmeaText.emplace(nmea.get());
        // The writer keeps references to the texts and the generator, so it must not outlive them.
        RecordWriter writer(recordText, nmeaText ? &*nmeaText : nullptr, random);
        writer.WriteStart();
        for (long s = 0; s < options->nSeconds; ++s)
            writer.Write(drive.Next());
        // Flushed by hand, not left to the destructors, so that a failure in the last buffer shows
        // in Failed() below.
        recordText.Flush();
        if (nmeaText)
            nmeaText->Flush();
        failed = recordText.Failed() || (nmeaText && nmeaText->Failed());
        lines = recordText.Lines();
        bytes = recordText.Bytes();
    }
    // The C library may hold back data until fclose, so a full disk can show up only here.
    // release() gives up ownership first, so the deleter does not close a file twice. If closing
    // the record file fails, `nmea` still owns its file and closes it on return.
    if (std::fclose(records.release()) != 0 || (nmea && std::fclose(nmea.release()) != 0) || failed) {
        std::fprintf(stderr, "generate_records: writing failed: %s\n", std::strerror(errno));
        return 1;
    }

    // The first second after the recording: 60 seconds from 05:30:00 give 05:31:00. Used as the
    // next file's --start, it neither repeats nor skips a second.
    const CalendarTime end = CalendarFromSeconds(settings.nStartUtc + options->nSeconds);
    std::printf("%s: %lld lines, %lld bytes, %s to %s UTC, odometer %.1f to %.1f km, fuel %.1f to %.1f l\n",
                options->strOutput.c_str(), static_cast<long long>(lines), static_cast<long long>(bytes),
                IsoTime(*start).c_str(), IsoTime(end).c_str(), settings.dOdometerKm, drive.OdometerKm(),
                settings.dFuelLitres, drive.FuelLitres());
    std::printf("continue with: --start %s --odometer %.1f --fuel %.1f\n", IsoTime(end).c_str(), drive.OdometerKm(),
                drive.FuelLitres());
    return 0;
}
