#pragma once
// The settings dialog's calls for the backup ("backup.*").
//
// backup.savedPath       {} -> {path: string | null}   the remembered backup path
// backup.changeLocation  {} -> {}   forgets the path and tells the user that the next save asks for one
// backup.restore         {} -> {outcome: "restored" | "cancelled" | "failed"}   a failure, or where the
//                                   safety copy of the data before the restore is, has been shown to the
//                                   user in a message box
//
// The snapshot folder ("snapshots.*"):
// snapshots.info         {} -> {folder: string, newest: "YYYY-MM-DD" | null}   the newest daily snapshot
// snapshots.openFolder   {} -> {opened: boolean}   a failure has been shown to the user in a message box

#include "core/backup_location.hpp"
#include "core/backup_restore.hpp"
#include "core/methods.hpp"
#include "core/snapshots.hpp"

namespace brindle {

void addBackupMethods(MethodTable& methods, BackupLocation& location, BackupRestore& restore, Dialogs& dialogs);
// The folder is listed on `background`.
void addSnapshotMethods(MethodTable& methods, SnapshotFolder& folder, Desktop& desktop, Dialogs& dialogs,
                        Background& background);

}  // namespace brindle
