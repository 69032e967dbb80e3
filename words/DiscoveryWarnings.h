// The user's words (Czech, as the dialog shows them) for what discovery
// reports as a kind: a record file or folder it could not read.
#pragma once

#include <string>

#include "records/DiscoveryHost.h"

namespace jizdomat {

// "PATH: soubor záznamu nelze přečíst (the system's reason), jeho jízda chybí."
std::string DiscoveryWarning(const UnreadableRecords& what);

}  // namespace jizdomat
