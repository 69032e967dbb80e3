// What every sub-command does with its options: parse them, answer --help,
// and turn a usage error into one line on stderr and exit status 2.
#pragma once

#include <QCommandLineParser>
#include <QStringList>
#include <optional>
#include <string>

namespace jizdomat::cli {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitStopped = 130;  // as a shell reports a command ended by Ctrl-C

// Parses `args` (the sub-command's name first). Gives an exit status when the
// command should end here (help shown: 0; usage error: 2), nothing otherwise.
// `positional` is the exact number of positional arguments the command takes.
std::optional<int> ParseCommandLine(QCommandLineParser& parser, const QStringList& args, int positional);

// A folder argument as the folder chooser would give it: absolute, without
// "." or ".." parts and without a trailing "/"; the bytes given (ArgumentBytes.h).
std::string ChosenFolder(const QString& argument);

// An argument that must be text, as UTF-8 (ArgumentBytes.h); nothing, after a
// usage message that names it as `what` ("the place's name", "--purpose"),
// when it holds bytes that are not UTF-8.
std::optional<std::string> TextArgument(const QString& argument, const QString& what);

// Negative numbers look like options to the parser: every argument that is a
// number and not the value of one of `valuedOptions` goes after "--", in its
// order, so that "geocode -33.5 14.25" needs no "--".
QStringList NumbersAfterOptions(const QStringList& args, const QStringList& valuedOptions);

// Writes UTF-8 text and a line feed to stderr.
void PrintError(const QString& text);

}  // namespace jizdomat::cli
