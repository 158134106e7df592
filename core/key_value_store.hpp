#pragma once
// The persistent text-to-text map that holds every record of the application.

#include "core/record_list.hpp"

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brindle {

// The refusal of a value nested deeper than the store's reader takes: what is written must read back.
inline const std::string kTooDeepToStore =
    "cannot store a value nested more than " + std::to_string(kMaxJsonDepth) + " levels deep";

// A stored record list as far as it could be read.
struct StoredList {
    // Nothing when the key is absent or empty, or its text is not a JSON array.
    std::optional<RecordList> records;
    // The stored text that could not be read, "" when there is none: the whole text when there are no
    // records, else the records that could not be read, as a list.
    std::string unreadable;
    // The store holds exactly these records, kept as storing them would keep them: storing them again would
    // change nothing. Never with anything unreadable.
    bool asStored = false;
};

// What a reader could not read of a stored value.
enum class Unreadable { Whole, SomeRecords };

class KeyValueStore {
public:
    template <typename T>
    using Result = std::expected<T, std::string>;
    // Keys with their values, in the store's key order.
    using Entries = std::vector<std::pair<std::string, std::string>>;
    // A key with its value for the backup file: the value's text, or the records of a list whose text they
    // join into.
    struct BackupMember {
        std::string key;
        std::string text;  // without records
        std::optional<RecordList> records;
    };
    // In the store's key order.
    using BackupContent = std::vector<BackupMember>;

    virtual ~KeyValueStore() = default;
    virtual Result<std::optional<std::string>> get(std::string_view key) = 0;
    // Durable when it returns.
    virtual Result<void> set(std::string_view key, std::string_view value) = 0;
    virtual Result<void> remove(std::string_view key) = 0;
    virtual Result<std::size_t> count() = 0;
    // Stable while nothing changes.
    virtual Result<std::optional<std::string>> key(std::size_t index) = 0;
    virtual Result<void> clear() = 0;

    // A record list under `key`. This one reads get's text as a whole; a store that keeps lists record by
    // record overrides it and reads every record it can.
    virtual Result<StoredList> readList(std::string_view key);

    // A read of a record list in two steps, so that the long part may run on a worker while this thread
    // goes on with the store.
    class ListLoad {
    public:
        virtual ~ListLoad() = default;
        // Once, on any thread.
        virtual void read() = 0;
        // Once, after read, on the store's thread: what readList would give now, the store knowing the
        // list as after readList.
        virtual Result<StoredList> take() = 0;
        // After read, on the thread that read: the records read there, if any. take may still give others.
        [[nodiscard]] virtual const RecordList* readRecords() const { return nullptr; }
    };
    // This one does all of the reading in take; a store whose reading is safe from another thread reads
    // in read.
    virtual std::unique_ptr<ListLoad> loadList(std::string_view key);
    // Its records alone, for a reader that never writes the list back.
    Result<std::optional<RecordList>> getList(std::string_view key);
    // Stores the list, or refuses one with a record that is not storable (kTooDeepToStore) and stores nothing.
    Result<void> setList(std::string_view key, const RecordList& list);
    // Stores `list`, which is the list last stored or read under `key` with `change` made to it; the records
    // removed must live until it returns. Refuses an added record that is not storable (kTooDeepToStore).
    Result<void> changeList(std::string_view key, const RecordList& list, const ListChange& change);

    // Empties the store and stores `entries` in their order. An entry that cannot be stored is left out
    // and listed with its failure; a failure of the whole is the error. A store that can do it in one
    // transaction overrides this, so that a failure of the whole leaves the old content; this one clears,
    // then sets each entry.
    virtual Result<Entries> replaceAll(const Entries& entries);

    // A function that reads every key with its value as they stand when it runs. A store whose reading
    // is safe from another thread returns one that may run on a worker; this one reads at once and the
    // function hands over what was read.
    virtual std::function<Result<Entries>()> snapshotReader();
    // The same for the backup file. This one gives the snapshot's texts; a store that knows its lists'
    // records gives those, so the backup writes their kept text instead of escaping the lists' texts anew.
    virtual std::function<Result<BackupContent>()> backupReader();

    // A reader that could not read the stored text of `key` and falls back to a default hands the text
    // here before anything may write over it. True when the text is kept somewhere safe; a reader given
    // false writes nothing over it unless the user changes the value. This store keeps nothing.
    virtual bool keepUnreadable(std::string_view key, std::string_view text, Unreadable what);

protected:
    // The list that a stored text holds, read as a whole.
    static StoredList readListText(std::string_view text);
    // Stores a list of storable records. This one goes through set with the list's JSON text; a store that
    // keeps lists record by record overrides it, so that storing a changed list costs what changed.
    virtual Result<void> writeList(std::string_view key, const RecordList& list);
    // Stores a list of storable records that differs from the stored one by `change`. This one writes the
    // whole list; a store that keeps lists record by record overrides it, so that it costs what changed.
    virtual Result<void> writeListChange(std::string_view key, const RecordList& list, const ListChange& change);
};

}  // namespace brindle
