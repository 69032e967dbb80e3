#include "cli/CommandLine.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace jizdomat::cli {

std::optional<int> ParseCommandLine(QCommandLineParser& parser, const QStringList& args,
                                    int positional)
{
    const QCommandLineOption help({"h", "help"}, "Show this help.");
    parser.addOption(help);
    if (!parser.parse(args)) {
        PrintError(parser.errorText() + "\nTry '" + args.value(0) + " --help'.");
        return kExitUsage;
    }
    if (parser.isSet(help)) {
        std::fputs(parser.helpText().toUtf8().constData(), stdout);
        return kExitOk;
    }
    if (parser.positionalArguments().size() != positional) {
        PrintError("Wrong number of arguments.\nTry '" + args.value(0) + " --help'.");
        return kExitUsage;
    }
    return std::nullopt;
}

QString ChosenFolder(const QString& argument)
{
    return QDir::cleanPath(QFileInfo(argument).absoluteFilePath());
}

void PrintError(const QString& text)
{
    std::fputs((text + "\n").toUtf8().constData(), stderr);
    std::fflush(stderr);
}

}  // namespace jizdomat::cli
