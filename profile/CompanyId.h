// The company's identification number (IČO) as the register issues it: eight
// digits, the last a check digit of the first seven weighted 8 down to 2,
// modulo 11.
#pragma once

#include <string>

namespace jizdomat {

bool IsCompanyId(const std::string& text);

}  // namespace jizdomat
