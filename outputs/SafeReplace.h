// Puts new contents at a path without ever leaving a half-written file there:
// the bytes go to a new file in the same folder, are flushed to disk, and the
// new file is renamed over the old one in one step.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace jizdomat {

// Throws std::system_error saying which step failed; the old file is then untouched.
void ReplaceFileSafely(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace jizdomat
