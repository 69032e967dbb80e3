// The sub-commands of `jizdomat`. Each takes the arguments after its own name
// and gives the process's exit status: 0 done, 1 the run failed, 2 a usage error.
#pragma once

#include <QStringList>

namespace jizdomat::cli {

int RunTripsCommand(const QStringList& args);
int RunLoadCommand(const QStringList& args);
int RunGeocodeCommand(const QStringList& args);
int RunRouteCommand(const QStringList& args);
int RunPlacesCommand(const QStringList& args);
int RunReportCommand(const QStringList& args);

}  // namespace jizdomat::cli
