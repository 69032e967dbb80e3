// Puts new contents at a path without ever leaving a half-written file there:
// the bytes go to a new file in the same folder, are flushed to disk, and the
// new file is renamed over the old one in one step.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace jizdomat {

// `write` puts the contents into the new file (it may seek); it throws to give
// up. Throws std::system_error saying which step failed; the old file is then untouched.
void ReplaceFileSafely(const std::string& path, const std::function<void(std::FILE*)>& write);

}  // namespace jizdomat
