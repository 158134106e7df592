#pragma once
// The KeyValueStore in one SQLite file (write-ahead log, full sync): every change is on disk when the
// call returns. Record lists are kept one row per record in list order, so storing a changed list
// writes only the records that changed, while get still returns the list's exact JSON text.
// Use it from one thread.

#include "core/key_value_store.hpp"

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace brindle {

class SqliteStore final : public KeyValueStore {
public:
    // Opens the store file, creating it (not its folder) when it does not exist.
    static std::expected<std::unique_ptr<SqliteStore>, std::string> open(const std::filesystem::path& file);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    Result<std::optional<std::string>> get(std::string_view key) override;
    Result<void> set(std::string_view key, std::string_view value) override;
    Result<void> remove(std::string_view key) override;
    Result<std::size_t> count() override;
    Result<std::optional<std::string>> key(std::size_t index) override;
    Result<void> clear() override;

    // Every record row that reads; the rows that do not are left out of the records and given as unreadable,
    // and the next store of the list replaces them all.
    Result<StoredList> readList(std::string_view key) override;
    // Reads on the worker through a connection of its own; a write to the store before take makes take
    // read again, so what it gives is never older than the store.
    std::unique_ptr<ListLoad> loadList(std::string_view key) override;

    // In one transaction: a failure of the whole leaves the old content.
    Result<Entries> replaceAll(const Entries& entries) override;
    // Reads through a connection of its own, so it may run on any thread while this one goes on writing;
    // it sees the store as the last finished write left it.
    std::function<Result<Entries>()> snapshotReader() override;
    // Gives the records of every list this store knows and no write has changed since it was asked for;
    // the others as the snapshot reads them.
    std::function<Result<BackupContent>()> backupReader() override;

protected:
    Result<void> writeList(std::string_view key, const RecordList& list) override;
    Result<void> writeListChange(std::string_view key, const RecordList& list, const ListChange& change) override;

private:
    class Query;
    // What the store knows of a list it has read or written: its records and their row sequence numbers.
    // A backup reader made on the main thread shares the records rather than copying a million pointers
    // there; a change while it still holds them copies them first (`edited`).
    struct KnownList {
        std::shared_ptr<RecordList> records;
        std::vector<std::int64_t> seqs;  // ascending, parallel to records

        RecordList& edited();
    };
    struct Change;
    // A list as its rows read, and what the store is to know of it once it is taken.
    struct ListRead {
        StoredList stored;
        bool fromRows = false;           // kept as rows, so what the store knew of the list is gone
        std::optional<KnownList> known;  // when every row read
    };

    SqliteStore(sqlite3* db, std::filesystem::path file) : db_(db), file_(std::move(file)) {}
    Query query(std::string_view sql);
    Result<void> exec(std::string_view sql);
    Result<void> inTransaction(const std::function<Result<void>()>& body);
    Result<void> rewriteList(std::string_view key, const RecordList& list);
    Result<void> applyChange(std::string_view key, KnownList& known, const RecordList& list, const Change& change);
    std::string error() const;
    static Result<ListRead> readListRows(sqlite3* db, std::string_view key);
    // A key with its value's text, or nothing for a list kept as rows.
    using KeyRead = std::pair<std::string, std::optional<std::string>>;
    static Result<std::vector<KeyRead>> readKeys(sqlite3* db);
    static Result<std::string> readListRowsText(sqlite3* db, sqlite3_stmt* rows, std::string_view key);
    StoredList adopt(std::string_view key, ListRead read);

    sqlite3* db_;
    std::filesystem::path file_;
    std::unordered_map<std::string_view, sqlite3_stmt*> statements_;
    std::map<std::string, KnownList, std::less<>> knownLists_;
    // Write transactions begun, read by backup readers on other threads.
    std::shared_ptr<std::atomic<std::uint64_t>> writes_ = std::make_shared<std::atomic<std::uint64_t>>(0);
};

}  // namespace brindle
