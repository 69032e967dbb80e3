// Points TMPDIR at a new empty folder for one test, so that the test can see
// every temporary file the code under test leaves behind.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace jizdomat::testing {

class PrivateTempFolder {
public:
    PrivateTempFolder()
    {
        if (const char* old = std::getenv("TMPDIR")) {
            m_old = old;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "jm-robust-XXXXXX").string();
        m_path = mkdtemp(pattern.data()) ? pattern : std::string();
        setenv("TMPDIR", m_path.c_str(), 1);
    }
    ~PrivateTempFolder()
    {
        if (m_old) {
            setenv("TMPDIR", m_old->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    // The names of the files in the folder now.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_path)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

private:
    std::string m_path;
    std::optional<std::string> m_old;
};

}  // namespace jizdomat::testing
