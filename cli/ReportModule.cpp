// The entry into the module that holds `report`: it draws its PDF with QtGui,
// which `load` and the other commands of the net module need not load.
#include <QGuiApplication>
#include <QtGlobal>
#include <cstring>
#include <optional>

#include "cli/ArgumentBytes.h"
#include "cli/Commands.h"
#include "cli/ModuleEntry.h"

namespace {

QtMessageHandler g_qtMessages = nullptr;

// Without XDG_RUNTIME_DIR (a report from cron, over ssh) Qt's start-up looks
// for the runtime folder, warns that it takes one in /tmp and goes on; a PDF
// needs no such folder, and a report from cron prints nothing but its own
// lines. Only that warning is dropped; every other message of Qt goes on.
void WithoutRuntimeFolderWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    g_qtMessages(type, context, message);  // Qt's own handler, when no other was set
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
        g_qtMessages = qInstallMessageHandler(WithoutRuntimeFolderWarning);
        gui.emplace(argc, argv);
    } else {
        core.emplace(argc, argv);
    }
    QCoreApplication::setOrganizationName("KORDEX");
    QCoreApplication::setApplicationName("JizdomatMini");
    return jizdomat::cli::RunReportCommand(jizdomat::cli::ArgumentsAsGiven(argc, argv).mid(1));
}

}  // namespace

extern "C" JM_ENTRY_POINT int jizdomat_run_report_command(int argc, char* argv[]) noexcept
{
    return jizdomat::cli::WithoutEscapingExceptions("report", [&] { return RunReportWithApplication(argc, argv); });
}
