/*
 * Makes the file with mkstemp, closes it again and hands back its path alone; removing the file is
 * left to the caller.
 */
#include "nominatim/AnswerFile.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace jizdomat {

HRESULT CreateAnswerFile(std::string& path)
{
    const char* folder = std::getenv("TMPDIR");
    std::string name = folder && *folder ? folder : "/tmp";
    if (name.back() != '/')
        name += '/';
    name += "CNMXXXXXX";
    // mkstemp replaces the six X characters in place, so it needs a writable, terminated copy.
    std::vector<char> pattern(name.begin(), name.end());
    pattern.push_back('\0');
    // mkstemp opens with O_CREAT | O_EXCL and mode 0600.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return HResultFromError(static_cast<std::uint32_t>(errno));
    ::close(fd);
    path.assign(pattern.data());
    return S_OK;
}

}  // namespace jizdomat
