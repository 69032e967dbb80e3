// Where the place cache and the named places live, one definition for the
// Load run, the dialog and `jizdomat places`: the cache with the user's cached
// data ($XDG_CACHE_HOME, default ~/.cache), the named places with the user's
// own data ($XDG_DATA_HOME, default ~/.local/share), so that clearing caches
// never takes them. An XDG variable that is not an absolute path is ignored.
#pragma once

#include <string>

namespace jizdomat {

// .../KORDEX/JizdomatMini/places.sqlite; empty when neither variable nor HOME is set.
std::string DefaultPlaceCachePath();
// .../KORDEX/JizdomatMini/named-places.sqlite; empty likewise.
std::string DefaultNamedPlacesPath();

}  // namespace jizdomat
