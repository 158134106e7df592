/*
 * Answers a backup request with a console line and nothing else.
 */
#include "core/backup_scheduler.hpp"

namespace brindle {

void AnnouncingBackupScheduler::syncLocalStorageToFile() { console_.log("🚀 syncLocalStorageToFile called"); }

}  // namespace brindle
