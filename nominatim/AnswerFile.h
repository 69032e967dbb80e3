// The temporary file that receives one Nominatim answer.
#pragma once

#include <string>

#include "http/HResult.h"

namespace jizdomat {

// Creates a new, empty file in the temporary folder (TMPDIR, else /tmp) whose
// name begins with "CNM": created exclusively (a planted file or link makes it
// pick another name), readable and writable by the user alone.
HRESULT CreateAnswerFile(std::string& path);

}  // namespace jizdomat
