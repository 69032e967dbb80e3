// Texts and numbers as the commands write them into JSON and CSV. The commands
// write their JSON by hand because their keys must come in the trip record's
// order, which Qt's JSON objects (sorted by key) would not keep.
#pragma once

#include <string>
#include <string_view>

namespace jizdomat::cli {

// A UTF-8 text as a JSON string literal.
std::string JsonString(std::string_view utf8);

// The shortest text that reads back as the same double ("12.5", "1e+308"),
// whatever the locale; empty for NaN and the infinities, which neither JSON
// nor a spreadsheet can read.
std::string NumberText(double value);
// NumberText, or null where that is empty.
std::string JsonNumber(double value);

}  // namespace jizdomat::cli
