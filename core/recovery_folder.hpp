#pragma once
// Where stored text that could not be read is kept before anything is written over it, so that a list
// the application falls back from is never lost with it.

#include "core/folder_io.hpp"
#include "core/platform.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace brindle {

class RecoveryFolder {
public:
    virtual ~RecoveryFolder() = default;
    // Keeps `text` in a new file named after `key`: the file's path, or why it could not be kept.
    virtual std::expected<std::string, std::string> keep(std::string_view key, std::string_view text) = 0;
};

// The folder "recovered" in the data folder, made when first needed and reached through the data folder,
// never through a link: one in its place, or a file, is refused. Files are named <key>-<local date and time>.json
// (timeTracker_projects-2026-12-15-203000.json), with -2, -3 ... before the extension when that name is
// taken; a kept file is on disk when keep returns.
class DiskRecoveryFolder final : public RecoveryFolder {
public:
    DiskRecoveryFolder(const DataFolder& data, const Clock& clock) : data_(data), clock_(clock) {}

    std::expected<std::string, std::string> keep(std::string_view key, std::string_view text) override;

private:
    const DataFolder& data_;
    const Clock& clock_;
};

}  // namespace brindle
