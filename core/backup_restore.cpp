#include "core/backup_restore.hpp"

#include "core/backup_file.hpp"

#include <memory>
#include <utility>

namespace brindle {

std::string restoreFailureMessage(const RestoreFailure& failure) {
    return "Failed to restore backup: " + (failure.fromService ? std::string("Unknown error") : failure.error);
}

BackupRestore::BackupRestore(KeyValueStore& store, BackupLocation& location, Dialogs& dialogs, Files& files,
                             Background& background, Console& console)
    : store_(store),
      location_(location),
      dialogs_(dialogs),
      files_(files),
      background_(background),
      console_(console) {}

void BackupRestore::restoreFromBackupFile(std::function<void(RestoreOutcome)> done) {
    OpenDialogOptions options{.title = "Select backup file to restore from",
                              .filters = {{"JSON Files", {"json"}}},
                              .rememberedPath = location_.lastKnownFilePath()};
    dialogs_.open(std::move(options), [this, done = std::move(done)](DialogResult chosen) {
        if (!chosen) return fail({chosen.error(), true}, done);
        if (!*chosen) {
            console_.log("📁 User cancelled file selection");
            done(false);
            return;
        }
        struct Read {
            std::expected<std::string, std::string> text;
            std::expected<KeyValueStore::Entries, BackupFileError> entries;
        };
        auto read = std::make_shared<Read>();
        const std::string path = **chosen;
        background_.run(
            [&files = files_, path, read] {
                read->text = files.readTextFile(path);
                if (!read->text) return;
                read->entries = readBackupFile(*read->text);
                read->text->clear();
                read->text->shrink_to_fit();
            },
            [this, path, read, done] {
                if (!read->text) return fail({read->text.error(), true}, done);
                if (!read->entries) {
                    if (read->entries.error().kind == BackupFileError::Kind::NotJson) {
                        console_.error("❌ Invalid JSON in backup file: " + read->entries.error().parseError);
                        return fail({std::string(kNotJsonBackup)}, done);
                    }
                    return fail({std::string(kNoBackupData)}, done);
                }
                replaceStore(path, *read->entries, done);
            });
    });
}

void BackupRestore::replaceStore(const std::string& path, const KeyValueStore::Entries& entries,
                                 const std::function<void(RestoreOutcome)>& done) {
    const auto earlierPath = location_.getSavedFilePath();
    const auto failures = store_.replaceAll(entries);
    if (!failures) return fail({failures.error()}, done);
    for (const auto& [key, error] : *failures) console_.warn("Failed to restore key \"" + key + "\": " + error);
    console_.log("✅ Successfully restored " + std::to_string(entries.size() - failures->size()) +
                 " localStorage items from backup");
    location_.setSavedFilePath(earlierPath.value_or(path));
    done(true);
}

void BackupRestore::fail(RestoreFailure failure, const std::function<void(RestoreOutcome)>& done) {
    console_.error("❌ Error restoring localStorage from file: " + failure.error);
    done(std::unexpected(std::move(failure)));
}

}  // namespace brindle
