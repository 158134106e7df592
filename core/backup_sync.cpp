#include "core/backup_sync.hpp"

#include "core/backup_file.hpp"

#include <memory>

namespace brindle {

BackupSync::BackupSync(KeyValueStore& store, BackupLocation& location, Dialogs& dialogs, Files& files, Timer& timer,
                       Background& background, Console& console)
    : store_(store),
      location_(location),
      dialogs_(dialogs),
      files_(files),
      timer_(timer),
      background_(background),
      console_(console) {}

BackupSync::~BackupSync() {
    if (scheduled_) timer_.cancel(*scheduled_);
}

void BackupSync::syncLocalStorageToFile(std::chrono::milliseconds delay) {
    console_.log("🚀 syncLocalStorageToFile called");
    if (scheduled_) timer_.cancel(*scheduled_);
    scheduled_ = timer_.start(delay, [this] {
        scheduled_.reset();
        if (running_) {
            another_ = true;
            return;
        }
        start();
    });
}

void BackupSync::start() {
    running_ = true;
    console_.log("⏰ Sync timeout executed");
    struct Prepared {
        KeyValueStore::Result<KeyValueStore::Entries> snapshot;
        std::string text;
    };
    auto prepared = std::make_shared<Prepared>();
    background_.run(
        [read = store_.snapshotReader(), prepared] {
            auto entries = read();
            if (entries) {
                entries = backupSnapshot(std::move(*entries));
                prepared->text = backupFileText(*entries);
            }
            prepared->snapshot = std::move(entries);
        },
        [this, prepared] { this->prepared(std::move(prepared->snapshot), std::move(prepared->text)); });
}

void BackupSync::prepared(KeyValueStore::Result<KeyValueStore::Entries> snapshot, std::string text) {
    if (!snapshot) {
        console_.error("Error syncing localStorage to file: " + snapshot.error());
        end();
        return;
    }
    console_.log("📦 Data to sync: " + snapshotKeysText(*snapshot));
    if (auto path = location_.getSavedFilePath()) {
        console_.log("✅ Using saved backup path: " + *path);
        write(*path, std::move(text));
        return;
    }
    console_.log("📁 No saved file path, prompting user to select backup location...");
    SaveDialogOptions options{.title = "Choose location for localStorage backup",
                              .proposedName = "brindle-localStorage-backup.json",
                              .filters = {{"JSON Files", {"json"}}},
                              .rememberedPath = location_.lastKnownFilePath()};
    dialogs_.save(std::move(options), [this, text = std::move(text)](DialogResult chosen) mutable {
        if (!chosen) {
            console_.error("❌ Failed to show save dialog: " + chosen.error());
            end();
        } else if (!*chosen) {
            console_.log("📁 User cancelled file selection, skipping sync");
            end();
        } else {
            const std::string path = **chosen;
            location_.setSavedFilePath(path);
            console_.log("📁 User selected backup location: " + path);
            write(path, std::move(text));
        }
    });
}

void BackupSync::write(const std::string& path, std::string text) {
    console_.log("💾 Writing to file: " + path);
    auto outcome = std::make_shared<std::expected<void, std::string>>();
    background_.run(
        [&files = files_, path, text = std::move(text), outcome] { *outcome = files.writeTextFile(path, text); },
        [this, path, outcome] { written(path, *outcome); });
}

void BackupSync::written(const std::string& path, const std::expected<void, std::string>& outcome) {
    if (outcome) {
        console_.log("✅ localStorage synced to " + path);
    } else {
        console_.error("❌ Failed to write to selected file: " + outcome.error());
        if (outcome.error().find("No such file or directory") != std::string::npos ||
            outcome.error().find("forbidden path") != std::string::npos) {
            console_.error("❌ Backup path appears to be invalid, removing it");
            if (auto forgotten = location_.forgetSavedFilePath(); !forgotten) {
                console_.error("Error syncing localStorage to file: " + forgotten.error());
            }
        } else {
            console_.log("📁 Keeping backup path, write error might be temporary");
        }
    }
    end();
}

void BackupSync::end() {
    running_ = false;
    if (onSyncEnded) onSyncEnded();
    if (another_) {
        another_ = false;
        start();
    }
}

}  // namespace brindle
