// Why a file could not be saved in its place, or why the save refuses it: a
// kind, the path it concerns and the system's errno where there is one. The
// callers word it for their user; what() is for a developer reading a log.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace jizdomat {

enum class SaveFault {
    PathUnknown,        // the full path cannot be known (a deleted working folder)
    LinkLoop,           // more symbolic links than the system follows (ELOOP)
    NotRegularFile,     // something other than a regular file is at the path
    ReadOnly,           // the file has no write bit at all
    NoWritePermission,  // this user may not write the file
    OtherOwner,         // the file belongs to another user (detail: that user's name)
    OtherGroup,         // the file's group is none of this user's (detail: the group's name)
    HardLinks,          // the file has more than one hard link (detail: how many)
    CannotCreate,       // no new file can be made in the folder (the path)
    CannotWrite,        // the new file cannot be written
    CannotFinish,       // the new file cannot be closed
    CannotKeepOwner,    // the new file cannot be given the old one's owner and group
    CannotKeepMode,     // the new file cannot be given the old one's permissions
    CannotFlush,        // the new file cannot be flushed to the disk
    CannotRename,       // the new file cannot be renamed over the old one
};

class SaveError : public std::system_error {
public:
    // `error`: the system's errno (0 when the system reported nothing).
    SaveError(SaveFault fault, std::filesystem::path path, int error, std::string detail = {});

    SaveFault Fault() const { return m_fault; }
    // The file or folder the failed step concerns: the target, the new file beside it, or their folder.
    const std::filesystem::path& Path() const { return m_path; }
    const std::string& Detail() const { return m_detail; }

private:
    SaveFault m_fault;
    std::filesystem::path m_path;
    std::string m_detail;
};

}  // namespace jizdomat
