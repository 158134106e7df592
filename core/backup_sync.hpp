#pragma once
// Writes the whole store to the backup file half a second after the last change. The user picks the
// file once, in a save dialog at the first sync; the path is remembered in the store.
//
// One sync runs at a time: a sync waiting for the save dialog or the write is never cancelled, and a
// timer that fires meanwhile makes one further sync run after it, with the store as it is then. So two
// save dialogs never stand open at once and two writes never race. Reading the store, building the text
// and writing it happen on a worker, so a large store does not hold up the main thread.

#include "core/backup_file.hpp"
#include "core/backup_location.hpp"
#include "core/backup_scheduler.hpp"
#include "core/key_value_store.hpp"
#include "core/platform.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace brindle {

class BackupSync final : public BackupScheduler {
public:
    static constexpr std::chrono::milliseconds kDelay{500};

    BackupSync(KeyValueStore& store, BackupLocation& location, Dialogs& dialogs, Files& files, Timer& timer,
               Background& background, Console& console);
    ~BackupSync() override;
    BackupSync(const BackupSync&) = delete;
    BackupSync& operator=(const BackupSync&) = delete;

    void syncLocalStorageToFile() override { syncLocalStorageToFile(kDelay); }
    void syncLocalStorageToFile(std::chrono::milliseconds delay);

    // Runs after each sync has ended, whatever its outcome; for tests and benchmarks.
    std::function<void()> onSyncEnded;

private:
    void start();
    void prepared(KeyValueStore::Result<std::shared_ptr<const BackupFileText>> text);
    void write(const std::string& path, std::shared_ptr<const BackupFileText> text);
    void written(const std::string& path, const std::expected<void, std::string>& outcome);
    void end();

    KeyValueStore& store_;
    BackupLocation& location_;
    Dialogs& dialogs_;
    Files& files_;
    Timer& timer_;
    Background& background_;
    Console& console_;
    std::optional<Timer::Id> scheduled_;
    bool running_ = false;
    bool another_ = false;  // a timer fired while a sync was running
};

}  // namespace brindle
