// The error that stops a route export: its message, in the user's words, names
// the record file or the KML file and what is wrong with it.
#pragma once

#include <stdexcept>

namespace jizdomat {

class RouteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace jizdomat
