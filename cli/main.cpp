// jizdomat: the command-line twin of the JizdomatMini dialog.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <exception>
#include <dlfcn.h>

#include "cli/ArgumentBytes.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/StandardOutput.h"

namespace {

struct Command {
    const char* name;
    int (*run)(const QStringList&);  // nullptr: the command is in the module
    const char* summary;
};

// One line per sub-command; each lives in its own file.
const Command kCommands[] = {
    {"load", nullptr, "append the trips of a folder to the trip book (the Load command)"},
    {"trips", jizdomat::cli::RunTripsCommand, "analyse the record files of a folder, print the trips"},
    {"route", jizdomat::cli::RunRouteCommand, "write the KML route of one record file"},
    {"geocode", nullptr, "look up the address of one position (the place cache or a Nominatim request)"},
    {"places", nullptr, "named places (add, list, remove) and the place cache (clear-cache)"},
    {"report", nullptr, "the trip book's monthly summary and reimbursement; the printable book (PDF)"},
};

// Where a module is: beside the program in the build tree, else at its
// installed place, the same path from bin/ wherever the tree was installed.
QString ModulePath(const char* file)
{
    // The program's own folder, read as QCoreApplication would, also before there is one.
    const QString folder = QFileInfo(QFile::symLinkTarget("/proc/self/exe")).absolutePath();
    const QString beside = folder + "/" + file;
    if (QFile::exists(beside))
        return beside;
    return QDir::cleanPath(folder + "/" JM_NET_MODULE_FROM_BIN "/" + file);
}

// A function of a module (the commands that need libcurl, or
// QtGui, which the program itself does not load); nullptr, after a message,
// when the module or the function is missing. Its functions and those of the
// libraries it brings are bound when first called: a command calls few of
// the thousands they import.
template <typename Function>
Function ModuleFunction(const char* file, const char* command, const char* symbol)
{
    void* module = dlopen(QFile::encodeName(ModulePath(file)).constData(), RTLD_LAZY | RTLD_LOCAL);
    const auto function = module ? reinterpret_cast<Function>(dlsym(module, symbol)) : nullptr;
    if (!function)
        jizdomat::cli::PrintError(
            QString("jizdomat: the command '%1' is missing: %2").arg(command, QString::fromLocal8Bit(dlerror())));
    return function;
}

int RunModuleCommand(const char* name, const QStringList& args)
{
    const auto run =
        ModuleFunction<int (*)(const char*, const QStringList&)>("jizdomat_net.so", name, "jizdomat_run_net_command");
    return run ? run(name, args) : jizdomat::cli::kExitFailed;
}

// report runs before the program makes its QCoreApplication: the module makes
// the QGuiApplication its PDF needs instead.
int RunReportModule(int argc, char* argv[])
{
    const auto run =
        ModuleFunction<int (*)(int, char*[])>("jizdomat_report.so", "report", "jizdomat_run_report_command");
    return run ? run(argc, argv) : jizdomat::cli::kExitFailed;
}

void PrintUsage(std::FILE* out)
{
    std::fputs("Usage: jizdomat COMMAND [OPTIONS] ...\n\n"
               "Turns the car logger's record files (*.clb) into a trip book.\n\n"
               "Commands:\n",
               out);
    for (const Command& c : kCommands)
        std::fprintf(out, "  %-9s %s\n", c.name, c.summary);
    std::fputs("\n'jizdomat COMMAND --help' describes a command's options; 'jizdomat --version'\n"
               "prints the version.\n"
               "\n"
               "Files:\n"
               "  ~/.config/KORDEX/JizdomatMini.conf, section [JizdomatMini]: the profile, shared with\n"
               "      the dialog: LastXLSFile (the trip book), NominatimOsmUrl and NominatimMapQuestUrl\n"
               "      (the servers' base URLs), LookupDeadlineSeconds (how long one lookup may take),\n"
               "      PlaceReuseMeters (how near a cached place must be to answer; 0: the same position),\n"
               "      Driver and Vehicle (the trip book's driver and car), DefaultTripKind (business or\n"
               "      private), WorkHours (\"Po-Pá 7:00-17:00\": business within, private outside),\n"
               "      ReviewTrips (the dialog's review of new trips), Fuel, KmRate, FuelConsumption and\n"
               "      FuelPrice (the report's reimbursement; the decree's rates of 2024-2026 are built in),\n"
               "      VehicleUse (employee-car or company-car), Company and CompanyId (the printout's heading)\n"
               "  ~/.cache/KORDEX/JizdomatMini/places.sqlite: the place cache ($XDG_CACHE_HOME when set)\n"
               "  ~/.local/share/KORDEX/JizdomatMini/named-places.sqlite: the named places\n"
               "      ($XDG_DATA_HOME when set)\n"
               "  ~/.local/share/KORDEX/JizdomatMini/TEST.KML: the route, unless told otherwise\n",
               out);
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc >= 2 && std::strcmp(argv[1], "report") == 0) {
        jizdomat::cli::CatchClosedOutput();
        return jizdomat::cli::FinishOutput(RunReportModule(argc, argv));
    }
    // Taken before Qt sees them, as the bytes they are.
    const QStringList args = jizdomat::cli::ArgumentsAsGiven(argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("KORDEX");
    QCoreApplication::setApplicationName("JizdomatMini");
    QCoreApplication::setApplicationVersion(JM_VERSION);

    jizdomat::cli::CatchClosedOutput();
    if (args.size() < 2) {
        PrintUsage(stderr);
        return jizdomat::cli::kExitUsage;
    }
    const QString first = args.at(1);
    if (first == "--help" || first == "-h") {
        PrintUsage(stdout);
        return jizdomat::cli::FinishOutput(jizdomat::cli::kExitOk);
    }
    if (first == "--version") {
        std::printf("jizdomat %s\n", JM_VERSION);
        return jizdomat::cli::FinishOutput(jizdomat::cli::kExitOk);
    }
    for (const Command& c : kCommands) {
        if (first != c.name)
            continue;
        // A command words its own failures; whatever it did not foresee still
        // ends with a message and status 1, never with an abort.
        try {
            return jizdomat::cli::FinishOutput(c.run ? c.run(args.mid(1)) : RunModuleCommand(c.name, args.mid(1)));
        } catch (const std::exception& e) {
            jizdomat::cli::PrintError(QString("jizdomat %1: %2").arg(c.name, QString::fromUtf8(e.what())));
        } catch (...) {
            jizdomat::cli::PrintError(QString("jizdomat %1: unexpected failure").arg(c.name));
        }
        return jizdomat::cli::FinishOutput(jizdomat::cli::kExitFailed);
    }
    jizdomat::cli::PrintError("jizdomat: unknown command '" + first + "'. Try 'jizdomat --help'.");
    return jizdomat::cli::kExitUsage;
}
