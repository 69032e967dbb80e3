// A text as a quoted CSV field, quotes doubled. A text that a spreadsheet
// would take for a formula (beginning with "=", "+", "-", "@", a tab or a
// carriage return) gets a leading apostrophe inside the quotes, so that no
// spreadsheet evaluates it; numbers are written as numbers, never through here.
#pragma once

#include <string>
#include <string_view>

namespace jizdomat::cli {

std::string CsvText(std::string_view utf8);

}  // namespace jizdomat::cli
