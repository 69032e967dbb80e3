// The entry into the module that holds the commands needing the network and
// the workbook; `jizdomat` opens it when one of them runs.
#include <cstring>
#include <exception>

#include "cli/CommandLine.h"
#include "cli/Commands.h"

namespace {

int RunNetCommand(const char* name, const QStringList& args)
{
    if (std::strcmp(name, "load") == 0)
        return jizdomat::cli::RunLoadCommand(args);
    if (std::strcmp(name, "geocode") == 0)
        return jizdomat::cli::RunGeocodeCommand(args);
    if (std::strcmp(name, "places") == 0)
        return jizdomat::cli::RunPlacesCommand(args);
    return jizdomat::cli::kExitUsage;
}

}  // namespace

// No exception crosses the C entry point: what a command did not foresee ends
// it with a message and status 1.
extern "C" int jizdomat_run_net_command(const char* name, const QStringList& args) noexcept
{
    try {
        return RunNetCommand(name, args);
    } catch (const std::exception& e) {
        jizdomat::cli::PrintError(QString("jizdomat %1: %2").arg(name, QString::fromUtf8(e.what())));
    } catch (...) {
        jizdomat::cli::PrintError(QString("jizdomat %1: unexpected failure").arg(name));
    }
    return jizdomat::cli::kExitFailed;
}
