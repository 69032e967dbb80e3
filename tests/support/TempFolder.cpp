/*
 * Makes a uniquely named folder under the system's temporary path and takes it away with its
 * content on destruction. With AsTmpdir the constructor saves the process-wide TMPDIR and the
 * destructor puts it back, so such folders must end in the reverse order of their making.
 */
#include "tests/support/TempFolder.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace jizdomat::test {

TempFolder::TempFolder(Use use)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "jm-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X, so the pattern must be a writable string that
    // ends in them.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder in " + pattern);
    m_path = pattern;
    if (use == AsTmpdir) {
        m_bTmpdir = true;
        if (const char* old = std::getenv("TMPDIR"))
            m_oldTmpdir = old;
        ::setenv("TMPDIR", m_path.c_str(), 1);
    }
}

TempFolder::~TempFolder()
{
    if (m_bTmpdir) {
        // A TMPDIR that was set but empty is put back as empty; one that was not set is removed
        // again.
        if (m_oldTmpdir)
            ::setenv("TMPDIR", m_oldTmpdir->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    // The error_code form reports a failure without throwing, which a destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempFolder::Write(const std::string& relative, const std::string& content) const
{
    const std::filesystem::path file = m_path / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << content;
    // A failed open leaves the stream in its fail state too, so this one check covers opening and
    // writing.
    if (!out.flush())
        throw std::runtime_error("cannot write " + file.string());
    return file.string();
}

std::vector<std::string> TempFolder::Files() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace jizdomat::test
