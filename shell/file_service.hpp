#pragma once
// Whole-file reads and writes inside the path scope. Every failure is the text the page and the core
// match on: "forbidden path: ", "failed to open file at path: ", ... with the system's error text
// (systemErrorText, with the writing itself, is in core/folder_io.hpp).

#include "core/folder_io.hpp"
#include "core/platform.hpp"
#include "shell/path_scope.hpp"

namespace brindle {

// Safe to use from any thread. Paths are opened from the root one name at a time without following
// links, so what is opened is what the scope checked even when a folder is swapped for a link meanwhile.
// A read takes only a regular file of at most 1 GiB, a write only a regular file or a path where none is
// yet. A write replaces the file through a temporary file in the same folder that is flushed to disk and
// renamed over it, so a crash leaves either the old content or the new; the temporary file has no name until then where
// the file system allows. A file that may be written in a folder that takes no new files is written over in place.
class FileService final : public Files {
public:
    explicit FileService(const PathScope& scope) : scope_(scope) {}

    std::expected<std::vector<std::uint8_t>, std::string> readFile(const std::string& path) override;
    std::expected<std::string, std::string> readTextFile(const std::string& path) override;
    std::expected<void, std::string> writeFile(const std::string& path, std::span<const std::uint8_t> bytes) override;
    std::expected<void, std::string> writeTextFile(const std::string& path, std::string_view text) override;
    std::expected<void, std::string> writeTextPieces(const std::string& path,
                                                     std::span<const std::string_view> pieces) override;

    std::expected<bool, std::string> exists(const std::string& path) const;

private:
    std::expected<std::string, std::string> readBytes(const std::string& path) const;
    std::expected<void, std::string> write(const std::string& path, std::span<const std::string_view> pieces) const;

    const PathScope& scope_;
};

}  // namespace brindle
