#pragma once
// The settings dialog's calls for the backup ("backup.*") and the snapshot folder ("snapshots.*"); what each
// takes and answers is written once, in core/view/methods.ts.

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
