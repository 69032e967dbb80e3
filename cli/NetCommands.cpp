// The entry into the module that holds the commands needing the network and
// the workbook; `jizdomat` opens it when one of them runs.
#include <QGuiApplication>
#include <cstring>
#include <exception>
#include <optional>

#include "cli/ArgumentBytes.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"

namespace {

int RunNetCommand(const char* name, const QStringList& args)
{
    if (std::strcmp(name, "load") == 0)
        return jizdomat::cli::RunLoadCommand(args);
    if (std::strcmp(name, "geocode") == 0)
        return jizdomat::cli::RunGeocodeCommand(args);
    if (std::strcmp(name, "places") == 0)
        return jizdomat::cli::RunPlacesCommand(args);
    return jizdomat::cli::kExitUsage;
}

// report draws its PDF with Qt's painter, which needs a QGuiApplication (the
// fonts): the module makes the application object in place of the program's,
// a QGuiApplication only with --pdf (it costs a tenth of a second to start:
// platform plugin, fonts). It shows no window, so it needs no display: the
// offscreen platform, whatever QT_QPA_PLATFORM the desktop sets (over ssh
// there may be none to reach).
int RunReportWithApplication(int argc, char* argv[])
{
    bool printing = false;
    for (int i = 2; i < argc; ++i)
        printing = printing || std::strcmp(argv[i], "--pdf") == 0 || std::strncmp(argv[i], "--pdf=", 6) == 0;
    std::optional<QCoreApplication> core;
    std::optional<QGuiApplication> gui;
    if (printing) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        gui.emplace(argc, argv);
    } else {
        core.emplace(argc, argv);
    }
    QCoreApplication::setOrganizationName("KORDEX");
    QCoreApplication::setApplicationName("JizdomatMini");
    return jizdomat::cli::RunReportCommand(jizdomat::cli::ArgumentsAsGiven(argc, argv).mid(1));
}

// No exception crosses the C entry points: what a command did not foresee
// ends it with a message and status 1.
template <typename Run>
int WithoutEscapingExceptions(const QString& name, Run run) noexcept
{
    try {
        return run();
    } catch (const std::exception& e) {
        jizdomat::cli::PrintError(QString("jizdomat %1: %2").arg(name, QString::fromUtf8(e.what())));
    } catch (...) {
        jizdomat::cli::PrintError(QString("jizdomat %1: unexpected failure").arg(name));
    }
    return jizdomat::cli::kExitFailed;
}

}  // namespace

extern "C" int jizdomat_run_net_command(const char* name, const QStringList& args) noexcept
{
    return WithoutEscapingExceptions(name, [&] { return RunNetCommand(name, args); });
}

extern "C" int jizdomat_run_report_command(int argc, char* argv[]) noexcept
{
    return WithoutEscapingExceptions("report", [&] { return RunReportWithApplication(argc, argv); });
}
