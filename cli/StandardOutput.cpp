#include "cli/StandardOutput.h"

#include <poll.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "cli/CommandLine.h"

namespace jizdomat::cli {

namespace {

extern "C" void OnClosedOutput(int) { }

// The reader of a pipe or socket has gone: poll reports an error or hang-up
// on the writing end.
bool ReaderGone()
{
    pollfd out{1, 0, 0};
    return ::poll(&out, 1, 0) == 1 && (out.revents & (POLLERR | POLLHUP)) != 0;
}

}  // namespace

void CatchClosedOutput()
{
    struct sigaction action { };
    action.sa_handler = OnClosedOutput;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &action, nullptr);
}

int FinishOutput(int status)
{
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (flushed && !std::ferror(stdout))
        return status;
    if (error == EPIPE || ReaderGone())
        return status;
    // The reason is known when this last flush failed; a write that failed
    // earlier (a command that flushes line by line) has left only its mark.
    PrintError(QString("jizdomat: the output could not be written") +
               (error != 0 ? QString(": ") + std::strerror(error) : QString()) + ".");
    return kExitFailed;
}

}  // namespace jizdomat::cli
