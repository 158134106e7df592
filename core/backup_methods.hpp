#pragma once
// The settings dialog's calls for the backup ("backup.*").
//
// backup.savedPath       {} -> {path: string | null}   the remembered backup path
// backup.changeLocation  {} -> {}   forgets the path and tells the user that the next save asks for one
// backup.restore         {} -> {outcome: "restored" | "cancelled" | "failed"}   a failure has been shown
//                                   to the user in a message box

#include "core/backup_location.hpp"
#include "core/backup_restore.hpp"
#include "core/methods.hpp"

namespace brindle {

void addBackupMethods(MethodTable& methods, BackupLocation& location, BackupRestore& restore, Dialogs& dialogs);

}  // namespace brindle
