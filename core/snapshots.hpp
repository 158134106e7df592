#pragma once
// Dated copies of the whole store in a folder beside it, in the backup file's own format so that
// "Restore from Backup" opens them: one a day, made at the first change of each local day, of which the
// newest kDailyKept are kept; and a safety copy of the store as it was before each restore.
//
// The single backup file is rewritten half a second after every change, so a mistake reaches it at once;
// these copies are what is left to go back to.

#include "core/backup_scheduler.hpp"
#include "core/calendar.hpp"
#include "core/folder_io.hpp"
#include "core/key_value_store.hpp"
#include "core/platform.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// The folder the copies live in. Everything but path() is safe to call from any thread.
class SnapshotFolder {
public:
    virtual ~SnapshotFolder() = default;
    [[nodiscard]] virtual std::string path() const = 0;
    // Replaces or makes the file `name` with `text` in one step, making the folder when it is missing.
    virtual std::expected<void, std::string> write(const std::string& name, std::string_view text) = 0;
    // The names of the files in the folder, in no particular order; none while the folder is missing.
    virtual std::expected<std::vector<std::string>, std::string> names() = 0;
    virtual std::expected<void, std::string> remove(const std::string& name) = 0;
};

// The folder "snapshots" in the data folder, reached through it and never through a link: one in the
// folder's place, or a file, is refused, so the user's data is neither written nor removed anywhere
// else. A file is replaced through a temporary one, so a crash or a full disk never leaves a snapshot cut
// short.
class DiskSnapshotFolder final : public SnapshotFolder {
public:
    explicit DiskSnapshotFolder(const DataFolder& data) : data_(data) {}

    [[nodiscard]] std::string path() const override;
    std::expected<void, std::string> write(const std::string& name, std::string_view text) override;
    std::expected<std::vector<std::string>, std::string> names() override;
    std::expected<void, std::string> remove(const std::string& name) override;

private:
    const DataFolder& data_;
};

inline constexpr std::size_t kDailyKept = 14;

// 2026-12-16.json
[[nodiscard]] std::string dailySnapshotName(LocalDate date);
// The date of a daily snapshot's file name; nothing for any other name.
[[nodiscard]] std::optional<LocalDate> dailySnapshotDate(std::string_view name);
// The newest date among the daily snapshots of `names`.
[[nodiscard]] std::optional<LocalDate> newestDailySnapshot(const std::vector<std::string>& names);

// Writes `entries` as a backup file named before-restore-<local date and time>.json, with -2, -3 ...
// before the extension when that name is taken: the path written, or why it could not be. Any thread.
std::expected<std::string, std::string> writeSafetyCopy(SnapshotFolder& folder, const KeyValueStore::Entries& entries,
                                                        std::int64_t nowMs);

// Passes every backup request on to `next` and, at the first of each local day, writes that day's
// snapshot from the store as it then is and removes the daily snapshots beyond the newest kDailyKept. A
// day whose snapshot is already in the folder (from an earlier run) is not written again. A failure is
// written to the console and never reaches the change that asked for the backup; a later change tries
// again once kRetryDelayMs has passed.
class DailySnapshots final : public BackupScheduler {
public:
    static constexpr std::int64_t kRetryDelayMs = 10 * 60 * 1000;

    DailySnapshots(BackupScheduler& next, KeyValueStore& store, SnapshotFolder& folder, const Clock& clock,
                   Background& background, Console& console);

    void syncLocalStorageToFile() override;

    // Runs after each snapshot attempt has ended, whatever its outcome; for tests.
    std::function<void()> onSnapshotEnded;

private:
    struct Failure {
        LocalDate day;
        std::int64_t at;
    };

    void snapshotIfDue();
    void start(LocalDate day);
    void ended(LocalDate day, const std::expected<std::string, std::string>& written,
               const std::vector<std::string>& removeFailures);

    BackupScheduler& next_;
    KeyValueStore& store_;
    SnapshotFolder& folder_;
    const Clock& clock_;
    Background& background_;
    Console& console_;
    std::optional<LocalDate> done_;  // the day whose snapshot is in the folder
    std::optional<Failure> failed_;
    bool running_ = false;
    bool another_ = false;  // a request came while a snapshot was being written
};

}  // namespace brindle
