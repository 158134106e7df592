#pragma once
// Where the lists' write-back, the disclaimer acceptance and every StoredValue update ask for a backup
// of the whole store.

#include "core/platform.hpp"

namespace brindle {

class BackupScheduler {
public:
    virtual ~BackupScheduler() = default;
    // Returns at once; the backup runs later.
    virtual void syncLocalStorageToFile() = 0;
};

// Stands in until backup files are written: it only announces each request on the console.
class AnnouncingBackupScheduler final : public BackupScheduler {
public:
    explicit AnnouncingBackupScheduler(Console& console) : console_(console) {}
    void syncLocalStorageToFile() override;

private:
    Console& console_;
};

}  // namespace brindle
