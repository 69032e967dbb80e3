// Points TMPDIR at a fresh folder for one test, so that the test can see every
// temporary file the client leaves behind; the folder goes with the test.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace jizdomat::test {

class PrivateTempFolder {
public:
    PrivateTempFolder()
    {
        if (const char* old = std::getenv("TMPDIR"))
            m_old = old;
        std::string pattern = (std::filesystem::temp_directory_path() / "jm-geocoding-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
        ::setenv("TMPDIR", m_path.c_str(), 1);
    }
    ~PrivateTempFolder()
    {
        if (m_old)
            ::setenv("TMPDIR", m_old->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        std::filesystem::remove_all(m_path);
    }
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    bool IsEmpty() const { return std::filesystem::is_empty(m_path); }

private:
    std::filesystem::path m_path;
    std::optional<std::string> m_old;
};

}  // namespace jizdomat::test
