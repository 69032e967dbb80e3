// jizdomat route: the dialog's "Earth" command on the command line. Writes the
// KML route of one record file and, with --open, hands it to the globe viewer.
#include <QCommandLineParser>
#include <QFile>

#include "cli/ArgumentBytes.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "route/RouteKml.h"
#include "viewer/DefaultRoutePath.h"
#include "viewer/RouteViewer.h"
#include "route/RouteError.h"

namespace jizdomat::cli {

int RunRouteCommand(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("Writes the GPS track of RECORD_FILE as a KML route.");
    parser.addPositionalArgument("RECORD_FILE", "The record file (*.clb).");
    const QCommandLineOption output("output",
                                    "Where to write the KML. Default: TEST.KML in "
                                    "~/.local/share/KORDEX/JizdomatMini/ ($XDG_DATA_HOME when set).",
                                    "PATH");
    const QCommandLineOption open("open", "Show the route in Google Earth or the desktop's KML viewer.");
    parser.addOptions({output, open});
    if (const auto exit = ParseCommandLine(parser, args, 1))
        return *exit;

    const std::string recordFile = PathBytes(parser.positionalArguments().at(0));
    const std::string kmlPath = parser.isSet(output) ? PathBytes(parser.value(output)) : DefaultRouteKmlPath();
    // Skipped fixes are told on stderr as they are met; they don't fail the export.
    const auto warn = [](const std::string& warning) { PrintError(QString::fromStdString(warning)); };
    try {
        WriteRouteKml(kmlPath, recordFile, warn);
    } catch (const RouteError& e) {
        PrintError(QString::fromUtf8(e.what()));
        return kExitFailed;
    }
    if (parser.isSet(open) && ShowRouteInViewer(kmlPath) == ViewerResult::NoViewer)
        PrintError("jizdomat: no program to show the route was found (Google Earth or a KML viewer); it is in " +
                   QFile::decodeName(kmlPath.c_str()));
    return kExitOk;
}

}  // namespace jizdomat::cli
