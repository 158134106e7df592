#pragma once
// Replaces the whole store with the contents of a backup file the user picks. The file is read, parsed
// and checked on a worker before the store is touched; then the store as it is is written to a safety
// copy in the snapshot folder, and only once that copy is on disk is the store replaced, in one step. A
// failure at any point before leaves the old store as it was. Once it is replaced, the page is told
// ("data.changed") to read its data again.

#include "core/backup_location.hpp"
#include "core/key_value_store.hpp"
#include "core/platform.hpp"
#include "core/snapshots.hpp"

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace brindle {

struct RestoreFailure {
    std::string error;
    // A failure text passed on from a host service (a file that cannot be read, say) rather than an error
    // of the restore itself: the user is shown "Unknown error" for it.
    bool fromService = false;
};

// The path of the safety copy when the store was replaced, nothing when the user cancelled the file choice.
using RestoreOutcome = std::expected<std::optional<std::string>, RestoreFailure>;

// "Failed to restore backup: " with the error's message.
std::string restoreFailureMessage(const RestoreFailure& failure);
// What the user is told after a restore: where the data as it was before can be found.
std::string restoreSuccessMessage(const std::string& safetyCopy);

inline constexpr std::string_view kNotJsonBackup = "The selected file is not a valid JSON backup file";
inline constexpr std::string_view kNoBackupData = "The selected file does not contain valid backup data";
inline constexpr std::string_view kNoSafetyCopy =
    "The current data could not be saved as a safety copy, so nothing was replaced: ";

class BackupRestore {
public:
    BackupRestore(KeyValueStore& store, BackupLocation& location, Dialogs& dialogs, Files& files,
                  SnapshotFolder& snapshots, const Clock& clock, Background& background, Console& console,
                  EventSink& events);

    // `done` runs on the main thread once the restore has ended.
    void restoreFromBackupFile(std::function<void(RestoreOutcome)> done);

private:
    void keepSafetyCopy(const std::string& path, std::shared_ptr<KeyValueStore::Entries> entries,
                        const std::function<void(RestoreOutcome)>& done);
    // The record of issued invoice numbers among `entries` is raised to the current one's first.
    void replaceStore(const std::string& path, KeyValueStore::Entries& entries, const std::string& safetyCopy,
                      const std::function<void(RestoreOutcome)>& done);
    void fail(RestoreFailure failure, const std::function<void(RestoreOutcome)>& done);

    KeyValueStore& store_;
    BackupLocation& location_;
    Dialogs& dialogs_;
    Files& files_;
    SnapshotFolder& snapshots_;
    const Clock& clock_;
    Background& background_;
    Console& console_;
    EventSink& events_;
};

}  // namespace brindle
