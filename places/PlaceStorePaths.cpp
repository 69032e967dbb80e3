/*
 * Builds both database paths through one helper, so they share the same fallback and subfolder;
 * nothing is created on disk here.
 */
#include "places/PlaceStorePaths.h"

#include <cstdlib>

namespace jizdomat {

namespace {

std::string ProgramFolder(const char* variable, const char* underHome)
{
    std::string base;
    if (const char* value = std::getenv(variable); value && value[0] == '/')
        base = value;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        base = std::string(home) + underHome;
    else
        return {};
    // `base` starts with '/' by now, so back() has a character to read; "/data" and "/data/" both
    // give "/data/KORDEX/JizdomatMini/".
    if (base.back() != '/')
        base += '/';
    return base + "KORDEX/JizdomatMini/";
}

}  // namespace

std::string DefaultPlaceCachePath()
{
    const std::string folder = ProgramFolder("XDG_CACHE_HOME", "/.cache");
    return folder.empty() ? folder : folder + "places.sqlite";
}

std::string DefaultNamedPlacesPath()
{
    const std::string folder = ProgramFolder("XDG_DATA_HOME", "/.local/share");
    return folder.empty() ? folder : folder + "named-places.sqlite";
}

}  // namespace jizdomat
