#pragma once
// The store as the application uses it: it wraps the store on disk so that the user learns when what
// they saved is at risk. A write that fails goes back to its caller as before and is also shown in a
// message box, once until a write succeeds again. Text that a reader could not read is kept in the
// recovery folder before anything is written over it, once per text, with a console line and a message
// box that say where.

#include "core/key_value_store.hpp"
#include "core/platform.hpp"
#include "core/recovery_folder.hpp"

#include <functional>
#include <map>
#include <string>

namespace brindle {

class GuardedStore final : public KeyValueStore {
public:
    // Every service must outlive the store.
    GuardedStore(KeyValueStore& store, RecoveryFolder& recovered, Dialogs& dialogs, Console& console)
        : store_(store), recovered_(recovered), dialogs_(dialogs), console_(console) {}

    Result<std::optional<std::string>> get(std::string_view key) override { return store_.get(key); }
    Result<void> set(std::string_view key, std::string_view value) override;
    Result<void> remove(std::string_view key) override;
    Result<std::size_t> count() override { return store_.count(); }
    Result<std::optional<std::string>> key(std::size_t index) override { return store_.key(index); }
    Result<void> clear() override;
    Result<StoredList> readList(std::string_view key) override { return store_.readList(key); }
    std::unique_ptr<ListLoad> loadList(std::string_view key) override { return store_.loadList(key); }
    // A restore tells the user of its own failure; only its success counts here.
    Result<Entries> replaceAll(const Entries& entries) override;
    std::function<Result<Entries>()> snapshotReader() override { return store_.snapshotReader(); }
    std::function<Result<BackupContent>()> backupReader() override { return store_.backupReader(); }
    bool keepUnreadable(std::string_view key, std::string_view text, Unreadable what) override;

protected:
    Result<void> writeList(std::string_view key, const RecordList& list) override;
    Result<void> writeListChange(std::string_view key, const RecordList& list, const ListChange& change) override;

private:
    Result<void> written(Result<void> outcome);

    KeyValueStore& store_;
    RecoveryFolder& recovered_;
    Dialogs& dialogs_;
    Console& console_;
    bool failing_ = false;                                  // since the last write that succeeded
    std::map<std::string, std::string, std::less<>> kept_;  // the unreadable text kept for each key
};

}  // namespace brindle
