// Puts new contents at a path without ever leaving a half-written file there:
// the bytes go to a new file in the same folder, are flushed to disk, and the
// new file is renamed over the old one in one step.
//
// The file keeps what the folder says about it: its owner, group and mode. A
// file this process may not write (no write permission, or no write bit at all
// even for root), that it could not give back to its owner, or that has more
// than one hard link (the rename would split them) is refused. A symbolic link
// stays a link, also a dangling one: the file is made at its target.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <sys/stat.h>

#include "safereplace/SaveError.h"

namespace jizdomat {

// `write` puts the contents into the new file (it may seek); it throws to give
// up. `checkpoint`, when given, is called between the steps of the save and
// last right before the rename; it throws to give up (a stop asked for by the
// user). Either way the new file is removed and the old file is untouched.
// `whileFlushing`, when given, is called once the contents are written and on
// their way to the disk, before the flush is waited for: work of the caller's
// that needs neither the file nor what it was written from (giving back the
// memory the contents were made of) is done while the disk works. It must not
// throw. The flush still ends before the rename.
// Throws SaveError saying which step failed or why the file is refused.
// New files left beside the path by a process that has gone are removed first.
void ReplaceFileSafely(const std::string& path, const std::function<void(std::FILE*)>& write,
                       const std::function<void()>& checkpoint = {}, const std::function<void()>& whileFlushing = {});

// Makes the new file that a save of `path` would write beside it, and removes
// it again: a save bound to fail there (a name that the save's own suffix makes
// too long for the folder) is known before the work that it would end. Throws
// SaveError as the save would.
void TryNewFileBeside(const std::string& path);

// Where a save of `path` writes: the path itself, or the end of its chain of
// symbolic links (also when the last link points at nothing yet), made absolute.
// Throws SaveError naming `path` when that cannot be known (a loop of
// links; a relative path whose working folder has been deleted).
std::filesystem::path FinalTarget(const std::string& path);

// What is at a path that is not a regular file.
enum class NonFile { Folder, Fifo, Device, Socket, Other };

// What the file at `path` (its links followed) is when it is something that is
// not a file; nothing for a regular file or no file. Never opens it.
std::optional<NonFile> NonFileKind(const std::string& path);

// Why this process may not replace the existing regular file described by
// `info` at `path` (no write permission, an owner or group it could not give
// back, more than one hard link), as the refusal a save would throw; nothing
// when it may.
std::optional<SaveError> WhyNotReplaceable(const std::filesystem::path& path, const struct stat& info);

}  // namespace jizdomat
