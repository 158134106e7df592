/*
 * Supplies the default behaviour of a store on top of its basic text operations. A list is read by
 * fetching its text and parsing it whole, and written by turning the records back into one text.
 * The public setters check that records are storable before handing over to the overridable
 * writers, so an override may rely on that check. Snapshots and backups are gathered eagerly,
 * through count, key and get.
 */
#include "core/key_value_store.hpp"

namespace brindle {

KeyValueStore::Result<StoredList> KeyValueStore::readList(std::string_view key) {
    auto text = get(key);
    if (!text) return std::unexpected(text.error());
    if (!*text) return StoredList{};
    auto stored = readListText(**text);
    // Parsing is not enough: the text must equal what writing these records would produce, so a
    // list stored with extra whitespace is not asStored. The test for records comes first because
    // the later ones dereference them.
    stored.asStored = stored.records && allStorable(*stored.records) && listText(*stored.records) == **text;
    return stored;
}

std::unique_ptr<KeyValueStore::ListLoad> KeyValueStore::loadList(std::string_view key) {
    class ReadOnTake final : public ListLoad {
    public:
        ReadOnTake(KeyValueStore& store, std::string_view key) : store_(store), key_(key) {}
        void read() override {}
        Result<StoredList> take() override { return store_.readList(key_); }

    private:
        KeyValueStore& store_;
        // An owned copy, since take may run after the caller's view has expired. The store is held
        // by reference and must outlive the load.
        std::string key_;
    };
    return std::make_unique<ReadOnTake>(*this, key);
}

StoredList KeyValueStore::readListText(std::string_view text) {
    if (text.empty()) return {};
    auto records = parseRecordList(text);
    // The text is kept whole so that the caller can preserve it.
    if (!records) return {std::nullopt, std::string(text)};
    return {std::move(records), {}};
}

KeyValueStore::Result<std::optional<RecordList>> KeyValueStore::getList(std::string_view key) {
    auto stored = readList(key);
    if (!stored) return std::unexpected(stored.error());
    return std::move(stored->records);
}

KeyValueStore::Result<void> KeyValueStore::setList(std::string_view key, const RecordList& list) {
    if (!allStorable(list)) return std::unexpected(kTooDeepToStore);
    return writeList(key, list);
}

KeyValueStore::Result<void> KeyValueStore::writeList(std::string_view key, const RecordList& list) {
    return set(key, listText(list));
}

KeyValueStore::Result<void> KeyValueStore::changeList(std::string_view key, const RecordList& list,
                                                      const ListChange& change) {
    // Checks just the added records; the others are taken to have passed when the list was stored
    // or read.
    if (!allStorable(change.added)) return std::unexpected(kTooDeepToStore);
    return writeListChange(key, list, change);
}

KeyValueStore::Result<void> KeyValueStore::writeListChange(std::string_view key, const RecordList& list,
                                                           const ListChange&) {
    return writeList(key, list);
}

KeyValueStore::Result<KeyValueStore::Entries> KeyValueStore::replaceAll(const Entries& entries) {
    if (auto cleared = clear(); !cleared) return std::unexpected(cleared.error());
    Entries failures;
    for (const auto& [key, value] : entries) {
        // One failed entry does not end the loop; the error text takes the value's place beside
        // its key.
        if (auto stored = set(key, value); !stored) failures.emplace_back(key, stored.error());
    }
    return failures;
}

std::function<KeyValueStore::Result<KeyValueStore::Entries>()> KeyValueStore::snapshotReader() {
    auto read = [this]() -> Result<Entries> {
        const auto total = count();
        if (!total) return std::unexpected(total.error());
        Entries entries;
        for (std::size_t i = 0; i < *total; ++i) {
            const auto name = key(i);
            if (!name) return std::unexpected(name.error());
            // A missing name or value is skipped, whereas a failed read ends the whole snapshot
            // with its error.
            if (!*name) continue;
            auto value = get(**name);
            if (!value) return std::unexpected(value.error());
            if (*value) entries.emplace_back(std::move(**name), std::move(**value));
        }
        // The lambda is called on the spot, so the store is read before snapshotReader returns. A
        // failure is kept too and surfaces when the returned function runs.
        return entries;
    }();
    // Returns a copy, so the function can be called repeatedly.
    return [entries = std::move(read)] { return entries; };
}

std::function<KeyValueStore::Result<KeyValueStore::BackupContent>()> KeyValueStore::backupReader() {
    return [read = snapshotReader()]() -> Result<BackupContent> {
        auto entries = read();
        if (!entries) return std::unexpected(entries.error());
        BackupContent content;
        content.reserve(entries->size());
        for (auto& [key, text] : *entries) content.push_back({std::move(key), std::move(text), std::nullopt});
        return content;
    };
}

bool KeyValueStore::keepUnreadable(std::string_view, std::string_view, Unreadable) {
    return false;
}

}  // namespace brindle
