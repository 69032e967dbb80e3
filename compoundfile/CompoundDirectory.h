// The directory of a compound file, read from its own sectors: every entry's
// name, kind, class id, state bits, timestamps and index, as a tree under the
// root. libgsf reads the streams but hands out none of these facts, which an
// embedded object or a form storage needs to keep across a save.
#pragma once

#include "compoundfile/CompoundEntry.h"

#include <string>
#include <vector>

namespace jizdomat::biff {

struct DirectoryEntry {
    std::string name;  // UTF-8
    bool isStorage = false;
    EntryFacts facts;
    std::vector<DirectoryEntry> children;
};

// The root entry of the compound file open as `file` (a descriptor read with
// pread, so its position stays), with its children. Throws CompoundFileError
// for a header, sector chain or directory that does not hold.
DirectoryEntry ReadDirectory(int file);

}  // namespace jizdomat::biff
