#pragma once
// A fresh folder per test, removed with everything in it afterwards, and small helpers to fill it.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brindle::testing {

class TempFolder {
public:
    // A new folder in `under`, the system's temporary folder when not given.
    explicit TempFolder(const std::string& under = std::filesystem::temp_directory_path().string()) {
        std::string made = under + "/brindle-test-XXXXXX";
        if (!::mkdtemp(made.data())) throw std::runtime_error("cannot make a temporary folder in " + under);
        // Resolved, so expectations compare with what the scope resolves to.
        path_ = std::filesystem::canonical(made).string();
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] std::string operator/(std::string_view relative) const { return path_ + "/" + std::string(relative); }

    // Writes `content` at `relative`, making the folders above it.
    std::string file(std::string_view relative, std::string_view content = "") const {
        const std::string at = *this / relative;
        std::filesystem::create_directories(std::filesystem::path(at).parent_path());
        std::ofstream(at, std::ios::binary) << content;
        return at;
    }
    std::string folder(std::string_view relative) const {
        const std::string at = *this / relative;
        std::filesystem::create_directories(at);
        return at;
    }
    std::string link(std::string_view relative, const std::string& target) const {
        const std::string at = *this / relative;
        std::filesystem::create_symlink(target, at);
        return at;
    }

private:
    std::string path_;
};

inline std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace brindle::testing
