#pragma once
// Replaces the whole store with the contents of a backup file the user picks. The file is read, parsed
// and checked on a worker before the store is touched; the store is then replaced in one step, so a
// failure at any point before leaves the old store as it was.

#include "core/backup_location.hpp"
#include "core/key_value_store.hpp"
#include "core/platform.hpp"

#include <expected>
#include <functional>
#include <string>

namespace brindle {

struct RestoreFailure {
    std::string error;
    // A failure text passed on from a host service (a file that cannot be read, say) rather than an error
    // of the restore itself: the user is shown "Unknown error" for it.
    bool fromService = false;
};

// true when the store was replaced, false when the user cancelled the file choice.
using RestoreOutcome = std::expected<bool, RestoreFailure>;

// "Failed to restore backup: " with the error's message.
std::string restoreFailureMessage(const RestoreFailure& failure);

inline constexpr std::string_view kNotJsonBackup = "The selected file is not a valid JSON backup file";
inline constexpr std::string_view kNoBackupData = "The selected file does not contain valid backup data";

class BackupRestore {
public:
    BackupRestore(KeyValueStore& store, BackupLocation& location, Dialogs& dialogs, Files& files,
                  Background& background, Console& console);

    // `done` runs on the main thread once the restore has ended.
    void restoreFromBackupFile(std::function<void(RestoreOutcome)> done);

private:
    void replaceStore(const std::string& path, const KeyValueStore::Entries& entries,
                      const std::function<void(RestoreOutcome)>& done);
    void fail(RestoreFailure failure, const std::function<void(RestoreOutcome)>& done);

    KeyValueStore& store_;
    BackupLocation& location_;
    Dialogs& dialogs_;
    Files& files_;
    Background& background_;
    Console& console_;
};

}  // namespace brindle
