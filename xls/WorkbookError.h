// Why the codec could not read or save a workbook file. It says what is wrong
// with the file (what(): the container's or the codec's reason); the program
// above the codec words that for its user.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace jizdomat {

class WorkbookError : public std::runtime_error {
public:
    enum class Kind {
        Unreadable,  // the file is there but is no BIFF8 workbook this codec reads
        Unsaved,     // the new file could not be written or put in place
    };

    WorkbookError(Kind kind, std::string path, const std::string& reason)
        : std::runtime_error(reason), m_kind(kind), m_path(std::move(path))
    {
    }
    Kind WhatFailed() const { return m_kind; }
    const std::string& Path() const { return m_path; }

private:
    Kind m_kind;
    std::string m_path;
};

}  // namespace jizdomat
