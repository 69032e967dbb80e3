// The entry into the module that holds the commands needing the network and
// the workbook; `jizdomat` opens it when one of them runs.
#include <QStringList>
#include <cstring>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/ModuleEntry.h"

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

extern "C" JM_ENTRY_POINT int jizdomat_run_net_command(const char* name, const QStringList& args) noexcept
{
    return jizdomat::cli::WithoutEscapingExceptions(name, [&] { return RunNetCommand(name, args); });
}
