// The entry into the module that holds `report`: it draws its PDF with QtGui,
// which `load` and the other commands of the net module need not load.
#include <QGuiApplication>
#include <cstring>
#include <optional>

#include "cli/ArgumentBytes.h"
#include "cli/Commands.h"
#include "cli/ModuleEntry.h"

namespace {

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

}  // namespace

extern "C" int jizdomat_run_report_command(int argc, char* argv[]) noexcept
{
    return jizdomat::cli::WithoutEscapingExceptions("report", [&] { return RunReportWithApplication(argc, argv); });
}
