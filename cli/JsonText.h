// A UTF-8 text as a JSON string literal. The commands write their JSON by hand
// because their keys must come in the trip record's order, which Qt's JSON
// objects (sorted by key) would not keep.
#pragma once

#include <string>
#include <string_view>

namespace jizdomat::cli {

std::string JsonString(std::string_view utf8);

// A finite number as the shortest text that reads back as the same number.
std::string JsonNumber(double value);

}  // namespace jizdomat::cli
