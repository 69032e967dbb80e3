// Where a route goes when the user names no file: the one the dialog's "Earth"
// command writes and hands to the viewer, and `jizdomat route` without --output.
#pragma once

#include <string>

namespace jizdomat {

// "TEST.KML" in the user's own application folder, which is created when missing.
std::string DefaultRouteKmlPath();

}  // namespace jizdomat
