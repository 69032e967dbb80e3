// Ctrl-C (SIGINT) and SIGTERM during a Load: the first one asks the run to
// stop at its next step, so that it ends cleanly and leaves the trip book as it
// was; a second one ends the process at once, as without the handler.
#pragma once

namespace jizdomat::cli {

void CatchStopSignals();
bool StopSignalled();

}  // namespace jizdomat::cli
