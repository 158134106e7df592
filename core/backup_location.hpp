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

private:
    KeyValueStore& store_;
    Console& console_;
};

}  // namespace brindle
