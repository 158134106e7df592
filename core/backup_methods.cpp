/*
 * Registers the handlers that connect the page's calls to the backup path, the restore and the
 * snapshot folder. Each handler answers through its reply, and failures the user should see also
 * go to a message box. Restoring and listing snapshots answer from a later callback, so the reply
 * is moved into it. The handlers keep references, so the objects passed in must outlive the method
 * table and any callback still waiting.
 */
#include "core/backup_methods.hpp"

#include <memory>

namespace brindle {

void addBackupMethods(MethodTable& methods, BackupLocation& location, BackupRestore& restore, Dialogs& dialogs) {
    methods.add("backup.savedPath", [&location](const Json&, Reply reply) {
        const auto path = location.getSavedFilePath();
        reply(Json{{"path", path ? Json(*path) : Json(nullptr)}});
    });
    methods.add("backup.changeLocation", [&location, &dialogs](const Json&, Reply reply) {
        location.resetSyncLocation();
        dialogs.message(
            "Storage location reset. The next time data is saved, you'll be prompted to choose a new backup "
            "location.");
        reply(Json::object());
    });
    methods.add("backup.restore", [&restore, &dialogs](const Json&, Reply reply) {
        // The outcome has three cases: an error shows its message, a safety copy path shows where
        // the old data went, and an empty optional means the user cancelled, which is answered
        // without a message box.
        restore.restoreFromBackupFile([&dialogs, reply = std::move(reply)](RestoreOutcome outcome) {
            if (!outcome) {
                dialogs.message(restoreFailureMessage(outcome.error()));
            } else if (*outcome) {
                dialogs.message(restoreSuccessMessage(**outcome));
            }
            reply(Json{{"outcome", !outcome ? "failed" : *outcome ? "restored" : "cancelled"}});
        });
    });
}

void addSnapshotMethods(MethodTable& methods, SnapshotFolder& folder, Desktop& desktop, Dialogs& dialogs,
                        Background& background) {
    methods.add("snapshots.info", [&folder, &background](const Json&, Reply reply) {
        // Shared by both steps: the worker fills it, and the completion step reads it after the
        // worker is done.
        auto names = std::make_shared<std::expected<std::vector<std::string>, std::string>>();
        background.run(
            [&folder, names] { *names = folder.names(); },
            [&folder, names, reply = std::move(reply)] {
                // A folder that cannot be listed shows no date rather than no section.
                const auto newest = *names ? newestDailySnapshot(**names) : std::nullopt;
                reply(Json{{"folder", folder.path()}, {"newest", newest ? Json(dayText(*newest)) : Json(nullptr)}});
            });
    });
    methods.add("snapshots.openFolder", [&folder, &desktop, &dialogs](const Json&, Reply reply) {
        const auto opened = desktop.openFolder(folder.path());
        // A failure reaches the user through the box and the page through "opened": false; the
        // call itself still succeeds.
        if (!opened) dialogs.message("Could not open the snapshots folder " + folder.path() + ": " + opened.error());
        reply(Json{{"opened", opened.has_value()}});
    });
}

}  // namespace brindle
