// A private folder for the files a fuzz input is written to: the readers under
// test take paths, not bytes. It lives in TMPDIR (else /tmp) and goes at a
// normal exit; libFuzzer often ends without one, so run-fuzzers.sh points
// TMPDIR at a folder of its own and removes that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/support/TempFolder.h"

namespace jizdomat::fuzz {

inline const test::TempFolder& ScratchFolder()
{
    static const test::TempFolder folder;
    return folder;
}

// Writes the input to `name` in the scratch folder and gives its path.
inline std::string WriteScratchFile(const char* name, const std::uint8_t* data, std::size_t size)
{
    return ScratchFolder().Write(name, std::string(reinterpret_cast<const char*>(data), size));
}

}  // namespace jizdomat::fuzz
