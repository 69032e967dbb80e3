// The user's words (Czech) for what the safe replace reports as a kind: the
// callers put them into their own sentences ("Sešit ... nelze uložit: ...").
#pragma once

#include <string>

#include "safereplace/SafeReplace.h"

namespace jizdomat {

// What stands at a path that is no file, as a noun: "složka", "zařízení", ...
std::string NonFileNoun(NonFile kind);

// Why the save refuses a file it may not replace, in a few words without the
// path: "soubor je jen pro čtení", ... Meant for the refusals: ReadOnly,
// NoWritePermission, OtherOwner, OtherGroup and HardLinks.
std::string RefusalWords(const SaveError& error);

// The failed step with its path and the system's reason where it gave one:
// "nelze nahradit /data/kniha.xls: Permission denied"; a refusal as
// "/data/kniha.xls: soubor je jen pro čtení: Permission denied".
std::string SaveFailureWords(const SaveError& error);

}  // namespace jizdomat
