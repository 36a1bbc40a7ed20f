#pragma once

// A fresh folder for a test's files, removed with everything in it at the end, and the
// small file helpers tests of saved files need.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorlix::testing {

inline void write_text(std::filesystem::path const& path, std::string const& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
}

inline std::string read_text(std::filesystem::path const& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorlix-files-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        m_path = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TemporaryFolder(TemporaryFolder const&) = delete;
    TemporaryFolder& operator=(TemporaryFolder const&) = delete;

    std::filesystem::path const& path() const { return m_path; }
    std::filesystem::path operator/(std::filesystem::path const& name) const { return m_path / name; }

    // A file "plain" in the folder, holding `text`, where a folder is expected: nothing can
    // be made under it, so writes to a place inside it fail.
    std::filesystem::path file_in_the_way(std::string const& text = "") const {
        write_text(m_path / "plain", text);
        return m_path / "plain";
    }

    // The names in the folder, sorted.
    std::vector<std::string> names() const { return names_in(m_path); }
    static std::vector<std::string> names_in(std::filesystem::path const& folder) {
        std::vector<std::string> found;
        for (auto const& entry : std::filesystem::directory_iterator(folder))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    std::filesystem::path m_path;
};

} // namespace vorlix::testing
