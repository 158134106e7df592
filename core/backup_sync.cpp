/*
 * Turns bursts of change requests into single writes of the whole store to the backup file. A
 * request restarts the timer; when it fires, a worker reads the store and builds the text, the
 * main thread finds or asks for the path, and a worker writes the file. The state lies in
 * scheduled_, running_ and another_, which the main-thread steps alone touch. Each way through a
 * sync has to finish in end(), or no later sync would start.
 */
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
    // Only a waiting timer is cancelled. A sync under way keeps `this` in its callbacks, so the
    // object must outlive it.
    if (scheduled_) timer_.cancel(*scheduled_);
}

void BackupSync::syncLocalStorageToFile(std::chrono::milliseconds delay) {
    console_.log("🚀 syncLocalStorageToFile called");
    // Each request starts the delay anew. With 500 ms and requests at 0, 300 and 600 ms, the one
    // sync starts at 1100 ms.
    if (scheduled_) timer_.cancel(*scheduled_);
    scheduled_ = timer_.start(delay, [this] {
        // The timer has fired, so its id must not be cancelled by a later request or the
        // destructor.
        scheduled_.reset();
        if (running_) {
            // A flag and not a count: however many timers fire during a sync, one further sync
            // covers them all, as it reads the store afresh.
            another_ = true;
            return;
        }
        start();
    });
}

void BackupSync::start() {
    running_ = true;
    console_.log("⏰ Sync timeout executed");
    auto text = std::make_shared<KeyValueStore::Result<std::shared_ptr<const BackupFileText>>>();
    background_.run(
        [read = store_.backupReader(), text] {
            // Runs on the worker; a failed read is stored in `text` and reported by prepared().
            auto content = read();
            if (!content) {
                *text = std::unexpected(std::move(content.error()));
                return;
            }
            *text = std::make_shared<const BackupFileText>(backupContent(std::move(*content)));
        },
        [this, text] { prepared(std::move(*text)); });
}

void BackupSync::prepared(KeyValueStore::Result<std::shared_ptr<const BackupFileText>> text) {
    if (!text) {
        console_.error("Error syncing localStorage to file: " + text.error());
        end();
        return;
    }
    console_.log("📦 Data to sync: " + snapshotKeysText((*text)->keys()));
    // The text is already built at this point, so a long wait in the dialog below does not change
    // what is written. Later changes go into the next sync.
    if (auto path = location_.getSavedFilePath()) {
        console_.log("✅ Using saved backup path: " + *path);
        write(*path, std::move(*text));
        return;
    }
    console_.log("📁 No saved file path, prompting user to select backup location...");
    SaveDialogOptions options{.title = "Choose location for localStorage backup",
                              .proposedName = "brindle-localStorage-backup.json",
                              .filters = {{"JSON Files", {"json"}}},
                              .rememberedPath = location_.lastKnownFilePath()};
    // Mutable, because the text is moved on to write() from inside the callback.
    dialogs_.save(std::move(options), [this, text = std::move(*text)](DialogResult chosen) mutable {
        if (!chosen) {
            console_.error("❌ Failed to show save dialog: " + chosen.error());
            end();
        } else if (!*chosen) {
            console_.log("📁 User cancelled file selection, skipping sync");
            end();
        } else {
            const std::string path = **chosen;
            // A store failure here is only logged. This sync still writes, as it passes the path
            // on itself, but the next one will ask again.
            location_.setSavedFilePath(path);
            console_.log("📁 User selected backup location: " + path);
            write(path, std::move(text));
        }
    });
}

void BackupSync::write(const std::string& path, std::shared_ptr<const BackupFileText> text) {
    console_.log("💾 Writing to file: " + path);
    auto outcome = std::make_shared<std::expected<void, std::string>>();
    // The job owns a share of the text, which keeps it alive until the write is over.
    background_.run([&files = files_, path, text = std::move(text),
                     outcome] { *outcome = files.writeTextPieces(path, text->pieces()); },
                    [this, path, outcome] { written(path, *outcome); });
}

void BackupSync::written(const std::string& path, const std::expected<void, std::string>& outcome) {
    if (outcome) {
        console_.log("✅ localStorage synced to " + path);
    } else {
        console_.error("❌ Failed to write to selected file: " + outcome.error());
        // The kind of failure is known only from its text. "No such file or directory" drops the
        // path, so the next sync asks for a new one; "No space left on device" keeps it, and the
        // next sync tries the same file.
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
    // Cleared before the callback and before a further start(), which sets it again.
    running_ = false;
    if (onSyncEnded) onSyncEnded();
    if (another_) {
        // Reset before start(), so that a timer firing during the further sync can ask for yet
        // another one.
        another_ = false;
        start();
    }
}

}  // namespace brindle
