// A fresh folder for one test, removed with everything in it when the object
// goes. A test that must see every temporary file the code under test leaves
// behind points TMPDIR at it (AsTmpdir) for the folder's lifetime.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace jizdomat::test {

class TempFolder {
public:
    enum Use { Plain, AsTmpdir };

    explicit TempFolder(Use use = Plain);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& relative) const { return m_path / relative; }

    // Writes `content` to a file under the folder (making its folders) and
    // gives its full path.
    std::string Write(const std::string& relative, const std::string& content) const;

    // The names of the entries in the folder now, sorted.
    std::vector<std::string> Files() const;
    bool IsEmpty() const { return std::filesystem::is_empty(m_path); }

private:
    std::filesystem::path m_path;
    bool m_bTmpdir = false;
    std::optional<std::string> m_oldTmpdir;
};

}  // namespace jizdomat::test
