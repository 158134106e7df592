#pragma once
// Where the lists' write-back, the disclaimer acceptance and every StoredValue update ask for a backup
// of the whole store.

namespace brindle {

class BackupScheduler {
public:
    virtual ~BackupScheduler() = default;
    // Returns at once; the backup runs later.
    virtual void syncLocalStorageToFile() = 0;
};

}  // namespace brindle
