/*
 * Joins path, kind and reason into one Czech sentence, the reason being the generic category's
 * message for the errno value in the record.
 */
#include "words/DiscoveryWarnings.h"

#include <system_error>

namespace jizdomat {

std::string DiscoveryWarning(const UnreadableRecords& what)
{
    const std::string reason = std::generic_category().message(what.error);
    if (what.kind == UnreadableRecords::Kind::Folder)
        return what.path + ": složku nelze přečíst (" + reason + "), její záznamy chybí.";
    return what.path + ": soubor záznamu nelze přečíst (" + reason + "), jeho jízda chybí.";
}

}  // namespace jizdomat
