// The entry into the module that holds the commands needing the network and
// the workbook; `jizdomat` opens it when one of them runs.
#include <cstring>

#include "cli/CommandLine.h"
#include "cli/Commands.h"

extern "C" int jizdomat_run_net_command(const char* name, const QStringList& args)
{
    if (std::strcmp(name, "load") == 0)
        return jizdomat::cli::RunLoadCommand(args);
    if (std::strcmp(name, "geocode") == 0)
        return jizdomat::cli::RunGeocodeCommand(args);
    if (std::strcmp(name, "places") == 0)
        return jizdomat::cli::RunPlacesCommand(args);
    return jizdomat::cli::kExitUsage;
}
