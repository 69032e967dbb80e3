// A number of trips in Czech, with the noun in the form the number takes:
// "1 jízda", "2 jízdy" to "4 jízdy", "0 jízd" and "5 jízd" on. Every message
// that counts trips uses it.
#pragma once

#include <cstddef>
#include <string>

namespace jizdomat {

inline std::string TripCount(std::size_t count)
{
    const char* noun = count == 1 ? "jízda" : (count >= 2 && count <= 4 ? "jízdy" : "jízd");
    return std::to_string(count) + " " + noun;
}

}  // namespace jizdomat
