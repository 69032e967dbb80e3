// The error that ends a Load run (or a command-line run): its message says what
// went wrong and where (file, line), so that the user can fix it.
#pragma once

#include <stdexcept>
#include <string>

namespace jizdomat {

class RunError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace jizdomat
