// Handing a finished KML file to a globe viewer: Google Earth's desktop program
// when it is installed, otherwise whatever the desktop opens KML files with.
#pragma once

#include <string>

namespace jizdomat {

enum class ViewerResult { Shown, NoViewer };

// Starts the viewer detached, with the file's absolute path as its argument, and
// does not wait for it. NoViewer when no viewer could be started; telling the user
// is the caller's job.
ViewerResult ShowRouteInViewer(const std::string& kmlPath);

}  // namespace jizdomat
