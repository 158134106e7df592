/*
 * Reads, writes and drops one store entry, the remembered backup path, and turns store failures
 * into console lines. Forgetting a path keeps a copy in this object, so a file dialog can still
 * start near the old place for the rest of the run.
 */
#include "core/backup_location.hpp"

#include "core/records.hpp"

namespace brindle {

std::optional<std::string> BackupLocation::getSavedFilePath() {
    auto path = store_.get(keys::backupFilePath);
    // The outer result tells whether the read worked; the inner optional tells whether the entry
    // exists.
    if (!path) {
        console_.error("🔍 Failed to get saved file path");
        return std::nullopt;
    }
    console_.log("🔍 Getting saved file path: " + (*path ? **path : std::string("null")));
    if (*path && (*path)->empty()) return std::nullopt;  // an empty text names no file
    return std::move(*path);
}

void BackupLocation::setSavedFilePath(const std::string& path) {
    if (auto stored = store_.set(keys::backupFilePath, path); !stored) {
        console_.error("Failed to save backup file path: " + stored.error());
        return;
    }
    console_.log("🔧 Set saved file path: " + path);
}

KeyValueStore::Result<void> BackupLocation::forgetSavedFilePath() {
    // Must come before the removal, which leaves nothing to read. With no path saved, forgotten_
    // keeps its value, so forgetting twice does not lose the earlier path.
    if (auto path = storedPath()) forgotten_ = std::move(path);
    return store_.remove(keys::backupFilePath);
}

std::optional<std::string> BackupLocation::lastKnownFilePath() {
    auto path = storedPath();
    return path ? path : forgotten_;
}

std::optional<std::string> BackupLocation::storedPath() {
    auto path = store_.get(keys::backupFilePath);
    if (!path || !*path || (*path)->empty()) return std::nullopt;
    return std::move(*path);
}

void BackupLocation::resetSyncLocation() {
    if (auto removed = forgetSavedFilePath(); !removed) {
        console_.error("Failed to reset sync location: " + removed.error());
        return;
    }
    console_.log("📁 Sync location reset, user will be prompted next time");
}

}  // namespace brindle
