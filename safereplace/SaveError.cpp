/*
 * Builds the exception that a refused or failed save throws: the fault picks an English phrase,
 * the path is appended, and std::system_error adds the system's text for the errno, while fault,
 * path and detail stay readable on their own.
 */
#include "safereplace/SaveError.h"

#include <utility>

namespace jizdomat {

namespace {

const char* Describe(SaveFault fault)
{
    // There is no default label, so a compiler that checks enum switches can point out a fault
    // added without a phrase.
    switch (fault) {
    case SaveFault::PathUnknown:
        return "cannot make the path absolute";
    case SaveFault::LinkLoop:
        return "too many symbolic links";
    case SaveFault::NotRegularFile:
        return "not a regular file";
    case SaveFault::ReadOnly:
        return "the file is read-only";
    case SaveFault::NoWritePermission:
        return "no permission to write the file";
    case SaveFault::OtherOwner:
        return "the file belongs to another user";
    case SaveFault::OtherGroup:
        return "the file's group is not one of the user's";
    case SaveFault::HardLinks:
        return "the file has more than one hard link";
    case SaveFault::CannotCreate:
        return "cannot create a new file in the folder";
    case SaveFault::CannotWrite:
        return "cannot write the new file";
    case SaveFault::CannotFinish:
        return "cannot close the new file";
    case SaveFault::CannotKeepOwner:
        return "cannot keep the owner and group";
    case SaveFault::CannotKeepMode:
        return "cannot keep the permissions";
    case SaveFault::CannotFlush:
        return "cannot flush the new file to disk";
    case SaveFault::CannotRename:
        return "cannot rename the new file over the old one";
    }
    // Reached only by a value that is none of the cases above; it keeps the result non-null for
    // the std::string built from it.
    return "cannot save";
}

}  // namespace

// The base is initialised before the members, so path.string() is read before std::move(path)
// empties the parameter. The detail does not enter what().
SaveError::SaveError(SaveFault fault, std::filesystem::path path, int error, std::string detail)
    : std::system_error(error, std::generic_category(), std::string(Describe(fault)) + " " + path.string()),
      m_fault(fault), m_path(std::move(path)), m_detail(std::move(detail))
{
}

}  // namespace jizdomat
