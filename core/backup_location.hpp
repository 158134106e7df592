#pragma once
// The remembered backup path, kept as raw text in the store. Every operation writes its console line;
// store failures are written there too and never reach the caller.

#include "core/key_value_store.hpp"
#include "core/platform.hpp"

#include <optional>
#include <string>

namespace brindle {

class BackupLocation {
public:
    BackupLocation(KeyValueStore& store, Console& console) : store_(store), console_(console) {}

    // Nothing when no path is remembered or the store cannot be read.
    std::optional<std::string> getSavedFilePath();
    void setSavedFilePath(const std::string& path);
    void resetSyncLocation();
    // Removes the path without a console line of its own.
    KeyValueStore::Result<void> forgetSavedFilePath();
    // Where backup files are best looked for: the saved path or, once it was forgotten in this run, the
    // path before it. Reads without a console line.
    std::optional<std::string> lastKnownFilePath();

private:
    // The saved path, or nothing when there is none or it cannot be read.
    std::optional<std::string> storedPath();

    KeyValueStore& store_;
    Console& console_;
    std::optional<std::string> forgotten_;
};

}  // namespace brindle
