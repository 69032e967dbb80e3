// The entry into the module that holds the commands needing the network and
// the workbook; `jizdomat` opens it when one of them runs.
#include <QGuiApplication>
#include <cstring>

#include "cli/CommandLine.h"
#include "cli/Commands.h"

extern "C" int jizdomat_run_net_command(const char* name, const QStringList& args)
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
// fonts): the module makes it in place of the program's QCoreApplication. It
// shows no window, so it needs no display: the offscreen platform, whatever
// QT_QPA_PLATFORM the desktop sets (over ssh there may be none to reach).
extern "C" int jizdomat_run_report_command(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName("KORDEX");
    QCoreApplication::setApplicationName("JizdomatMini");
    return jizdomat::cli::RunReportCommand(QCoreApplication::arguments().mid(1));
}
