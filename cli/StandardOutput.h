// Standard output as a listing that may be cut short: a reader that went away
// (`jizdomat load … | head -1`) ends the listing, never the run, and the exit
// status is the one the command would have had with its output read to the
// end. Any other failed write (a full disk, /dev/full) is an error: one line
// on stderr and exit status 1, whatever the command.
#pragma once

namespace jizdomat::cli {

// Turns SIGPIPE into a failed write (EPIPE) for the rest of the program. The
// handler does nothing; unlike an ignored signal it is not handed on to the
// programs that `route --open` starts.
void CatchClosedOutput();

// Flushes stdout at a command's end and gives the program's exit status:
// `status` when everything written reached its reader or the reader went away,
// kExitFailed with a message when a write failed otherwise.
int FinishOutput(int status);

}  // namespace jizdomat::cli
