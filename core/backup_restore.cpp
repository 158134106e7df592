/*
 * Restores the store from a chosen file in a chain of steps that alternate between the main thread
 * and a worker: choose, read and parse, write the safety copy, replace. Each step starts the next
 * from its completion callback and hands on the path, the entries and `done`. Each way out calls
 * `done` once, either through fail() or directly. The callbacks hold `this`, so the object must
 * outlive a restore under way.
 */
#include "core/backup_restore.hpp"

#include "core/backup_file.hpp"
#include "core/issued_numbers.hpp"

#include <memory>
#include <utility>

namespace brindle {

std::string restoreFailureMessage(const RestoreFailure& failure) {
    // Only the text for the user is replaced; fail() has already written the real error to the
    // console.
    return "Failed to restore backup: " + (failure.fromService ? std::string("Unknown error") : failure.error);
}

std::string restoreSuccessMessage(const std::string& safetyCopy) {
    return "Backup restored. The data as it was before the restore has been saved as " + safetyCopy +
           "; restore that file to go back to it.";
}

BackupRestore::BackupRestore(KeyValueStore& store, BackupLocation& location, Dialogs& dialogs, Files& files,
                             SnapshotFolder& snapshots, const Clock& clock, Background& background, Console& console,
                             EventSink& events)
    : store_(store),
      location_(location),
      dialogs_(dialogs),
      files_(files),
      snapshots_(snapshots),
      clock_(clock),
      background_(background),
      console_(console),
      events_(events) {}

void BackupRestore::restoreFromBackupFile(std::function<void(RestoreOutcome)> done) {
    OpenDialogOptions options{.title = "Select backup file to restore from",
                              .filters = {{"JSON Files", {"json"}}},
                              .rememberedPath = location_.lastKnownFilePath()};
    dialogs_.open(std::move(options), [this, done = std::move(done)](DialogResult chosen) {
        // The `true` marks the text as coming from a host service, so the user sees "Unknown
        // error" for it.
        if (!chosen) return fail({chosen.error(), true}, done);
        if (!*chosen) {
            console_.log("📁 User cancelled file selection");
            done(std::nullopt);
            return;
        }
        struct Read {
            std::expected<std::string, std::string> text;
            std::expected<KeyValueStore::Entries, BackupFileError> entries;
        };
        // The worker writes into this and the completion step reads it, so both hold a share.
        auto read = std::make_shared<Read>();
        const std::string path = **chosen;
        background_.run(
            [&files = files_, path, read] {
                read->text = files.readTextFile(path);
                if (!read->text) return;
                read->entries = readBackupFile(*read->text);
                // The raw text is not needed once it is parsed, and `read` lives on until the
                // completion step has run. The result still holds a value, now an empty one, so
                // the check for a failed read is not misled.
                read->text->clear();
                read->text->shrink_to_fit();
            },
            [this, path, read, done] {
                // Has to be checked before the entries: after a failed read they are still
                // default-made, an empty but successful result, and going on would replace the
                // store with nothing.
                if (!read->text) return fail({read->text.error(), true}, done);
                if (!read->entries) {
                    if (read->entries.error().kind == BackupFileError::Kind::NotJson) {
                        console_.error("❌ Invalid JSON in backup file: " + read->entries.error().parseError);
                        return fail({std::string(kNotJsonBackup)}, done);
                    }
                    return fail({std::string(kNoBackupData)}, done);
                }
                keepSafetyCopy(path, std::make_shared<KeyValueStore::Entries>(std::move(*read->entries)), done);
            });
    });
}

void BackupRestore::keepSafetyCopy(const std::string& path, std::shared_ptr<KeyValueStore::Entries> entries,
                                   const std::function<void(RestoreOutcome)>& done) {
    auto copy = std::make_shared<std::expected<std::string, std::string>>();
    // The reader and the time are taken here, before the job is handed over, so the worker uses
    // neither store_ nor clock_ directly.
    background_.run(
        [read = store_.snapshotReader(), &snapshots = snapshots_, now = clock_.nowMs(), copy] {
            auto current = read();
            *copy = current ? writeSafetyCopy(snapshots, *current, now)
                            : std::unexpected("cannot read the store: " + current.error());
        },
        [this, path, entries, copy, done] {
            // kNoSafetyCopy ends in a colon and a space, so the reason follows it directly.
            // Stopping here keeps the rule that nothing is replaced without a copy.
            if (!*copy) return fail({std::string(kNoSafetyCopy) + copy->error()}, done);
            console_.log("🛟 Safety copy of the current data: " + **copy);
            replaceStore(path, *entries, **copy, done);
        });
}

void BackupRestore::replaceStore(const std::string& path, KeyValueStore::Entries& entries,
                                 const std::string& safetyCopy, const std::function<void(RestoreOutcome)>& done) {
    // Read before the replacement, which also covers the entry that holds the path.
    const auto earlierPath = location_.getSavedFilePath();
    // Counted before keepIssuedNumbers may change the entries, so the console reports on the
    // file's own. With 12 entries and 2 failed keys it says 10.
    const std::size_t fromFile = entries.size();
    // In the same step as the rest, so that no moment exists in which an issued number is free again.
    keepIssuedNumbers(store_, entries);
    const auto failures = store_.replaceAll(entries);
    // Here the replacement as a whole failed. Failures of single keys arrive as the value instead;
    // they are only warned about and the restore still counts as done.
    if (!failures) return fail({failures.error()}, done);
    for (const auto& [key, error] : *failures) console_.warn("Failed to restore key \"" + key + "\": " + error);
    console_.log("✅ Successfully restored " + std::to_string(fromFile - failures->size()) +
                 " localStorage items from backup");
    // The backup location in use before the restore stays in use; the file just restored becomes
    // the location only when there was none. This comes before the event, so whoever reacts to it
    // finds the path in place.
    location_.setSavedFilePath(earlierPath.value_or(path));
    events_.emit("data.changed", Json{{"cause", "restore"}});
    done(safetyCopy);
}

void BackupRestore::fail(RestoreFailure failure, const std::function<void(RestoreOutcome)>& done) {
    console_.error("❌ Error restoring localStorage from file: " + failure.error);
    done(std::unexpected(std::move(failure)));
}

}  // namespace brindle
