#include "core/backup_methods.hpp"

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
        restore.restoreFromBackupFile([&dialogs, reply = std::move(reply)](RestoreOutcome outcome) {
            if (!outcome) dialogs.message(restoreFailureMessage(outcome.error()));
            reply(Json{{"outcome", !outcome ? "failed" : *outcome ? "restored" : "cancelled"}});
        });
    });
}

}  // namespace brindle
