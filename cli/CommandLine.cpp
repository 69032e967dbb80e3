#include "cli/CommandLine.h"

#include <cstdio>
#include <filesystem>

#include "cli/ArgumentBytes.h"

namespace jizdomat::cli {

std::optional<int> ParseCommandLine(QCommandLineParser& parser, const QStringList& args, int positional)
{
    const QCommandLineOption help({"h", "help"}, "Show this help.");
    parser.addOption(help);
    const QString command = "jizdomat " + args.value(0);
    const QString tryHelp = "\nTry '" + command + " --help'.";
    if (!parser.parse(args)) {
        PrintError(parser.errorText() + tryHelp);
        return kExitUsage;
    }
    // An option that takes a value takes the next argument, whatever it begins
    // with ("--purpose -servis", "--purpose '- servis'"), as the parser does;
    // only an empty value is none.
    for (const QString& name : parser.optionNames()) {
        for (const QString& value : parser.values(name)) {
            if (value.isEmpty()) {
                PrintError("Missing value after '" + QString(name.size() > 1 ? "--" : "-") + name + "'." + tryHelp);
                return kExitUsage;
            }
        }
    }
    if (parser.isSet(help)) {
        // The usage line names the command as it is typed, not the program's path.
        QString text = parser.helpText();
        const qsizetype options = text.indexOf(" [options]");
        if (text.startsWith("Usage: ") && options > 0)
            text.replace(7, options - 7, command);
        std::fputs(text.toUtf8().constData(), stdout);
        return kExitOk;
    }
    if (parser.positionalArguments().size() != positional) {
        PrintError("Wrong number of arguments." + tryHelp);
        return kExitUsage;
    }
    return std::nullopt;
}

std::string ChosenFolder(const QString& argument)
{
    std::filesystem::path folder = PathBytes(argument);
    if (folder.is_relative()) {
        std::error_code error;
        folder = std::filesystem::current_path(error) / folder;
    }
    std::string chosen = folder.lexically_normal().string();
    while (chosen.size() > 1 && chosen.back() == '/')
        chosen.pop_back();
    return chosen;
}

std::optional<std::string> TextArgument(const QString& argument, const QString& what)
{
    std::optional<std::string> text = TextBytes(argument);
    if (!text)
        PrintError(what + " is not UTF-8 text: '" + QString::fromStdString(PathBytes(argument)) +
                   "'. Give it in UTF-8.");
    return text;
}

void PrintError(const QString& text)
{
    std::fputs((text + "\n").toUtf8().constData(), stderr);
    std::fflush(stderr);
}

QStringList NumbersAfterOptions(const QStringList& args, const QStringList& valuedOptions)
{
    QStringList options{args.value(0)};
    QStringList numbers;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == "--") {
            numbers += args.mid(i + 1);
            break;
        }
        if (valuedOptions.contains(args[i])) {
            // The last argument has no value: an empty one, which the parse
            // then reports, rather than the "--" put before the numbers.
            options << args[i] << args.value(i + 1);
            ++i;
            continue;
        }
        bool isNumber = false;
        args[i].toDouble(&isNumber);
        (isNumber ? numbers : options) << args[i];
    }
    return options + QStringList{"--"} + numbers;
}

}  // namespace jizdomat::cli
