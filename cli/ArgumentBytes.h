// Command-line arguments taken as the bytes they are. A path need not be
// UTF-8 (a memory card written by another system); its bytes must reach the
// file system unchanged, while options and messages work with text.
//
// So an argument is decoded as UTF-8 where it is valid, and every byte that is
// not is kept as a lone surrogate U+DC80..U+DCFF (as Python's "surrogateescape"
// does); PathBytes turns such a text back into the very bytes given. In a
// message a kept byte shows as U+FFFD.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

namespace jizdomat::cli {

// The program's arguments, argv[0] first, decoded as above.
QStringList ArgumentsAsGiven(int argc, const char* const* argv);
// One argument's text back as the bytes that were given.
std::string PathBytes(const QString& argument);
// An argument that must be text (a place's name, a purpose, a driver) as
// UTF-8; nothing when bytes that are not UTF-8 were given.
std::optional<std::string> TextBytes(const QString& argument);

}  // namespace jizdomat::cli
