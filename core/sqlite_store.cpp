#include "core/sqlite_store.hpp"

#include "core/json_text.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <utility>

namespace brindle {

// One use of a cached prepared statement; parameters bind in order and the statement is reset after.
class SqliteStore::Query {
public:
    explicit Query(sqlite3_stmt* statement) : statement_(statement) {}
    ~Query() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // The bound text must outlive the query.
    Query& bind(std::string_view text) {
        sqlite3_bind_text64(statement_, ++bound_, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
        return *this;
    }
    Query& bind(std::int64_t number) {
        sqlite3_bind_int64(statement_, ++bound_, number);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return sqlite3_step(statement_); }
    // Runs a statement that returns no rows.
    bool run() { return step() == SQLITE_DONE; }

    [[nodiscard]] bool isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
    [[nodiscard]] std::string_view text(int column) const {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return {data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
    }
    [[nodiscard]] std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }

private:
    sqlite3_stmt* statement_;
    int bound_ = 0;
};

namespace {

using Connection = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;
using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

std::string errorOf(sqlite3* db) {
    return db ? sqlite3_errmsg(db) : "out of memory";
}

Statement prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    return {statement, sqlite3_finalize};
}

// A read-only connection of its own, in one read transaction, so that all it reads comes from one moment
// while the store's own connection goes on writing.
std::expected<Connection, std::string> openReading(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    Connection connection(db, sqlite3_close);
    if (opened != SQLITE_OK) return std::unexpected(errorOf(db));
    sqlite3_busy_timeout(db, 5000);
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return std::unexpected(errorOf(db));
    return connection;
}

// Finds where a record sits in a list the store knows: by bisection while the records rise in serial, as a
// list read in order and then only thinned and appended to does, else through a map made when first needed.
class RecordPlaces {
public:
    explicit RecordPlaces(const RecordList& records)
        : records_(records), rising_(std::ranges::is_sorted(records, {}, serialOf)) {}

    // The last place that holds `record`, or nothing.
    std::optional<std::size_t> find(const Record* record) {
        if (rising_) {
            const auto after = std::ranges::upper_bound(records_, record->serial(), {}, serialOf);
            if (after == records_.begin() || std::prev(after)->get() != record) return std::nullopt;
            return static_cast<std::size_t>(std::prev(after) - records_.begin());
        }
        if (places_.empty()) {
            places_.reserve(records_.size());
            for (std::size_t i = 0; i < records_.size(); ++i) places_.insert_or_assign(records_[i].get(), i);
        }
        const auto found = places_.find(record);
        return found == places_.end() ? std::nullopt : std::optional(found->second);
    }

private:
    static std::uint64_t serialOf(const RecordPtr& record) { return record->serial(); }

    const RecordList& records_;
    bool rising_;
    std::unordered_map<const Record*, std::size_t> places_;
};

}  // namespace

// The rows that storing a new list changes, found by walking the known list and the new one together.
struct SqliteStore::Change {
    std::vector<std::pair<std::int64_t, const Record*>> updates;  // rows that take another record
    std::vector<std::pair<std::int64_t, const Record*>> inserts;
    std::vector<std::int64_t> deletes;
    std::vector<std::int64_t> seqs;  // of the new list, parallel to it

    // Lists only grow at the end, replace records in place or lose records. Anything else (a record
    // moved to an earlier place, more new records between two kept ones than there are free sequence
    // numbers) gives nothing, and the list is written anew.
    static std::optional<Change> between(const KnownList& known, const RecordList& list) {
        Change change;
        change.seqs.resize(list.size());
        const RecordList& old = *known.records;
        std::size_t i = 0;                 // next old row not yet kept or dropped
        std::int64_t placed = 0;           // the last sequence number given to the new list
        std::vector<std::size_t> pending;  // new records since the last kept one
        RecordPlaces places(old);

        // Old rows [i, end) and the pending records lie between `placed` and `limit` (none: the end).
        const auto closeGap = [&](std::size_t end, std::optional<std::int64_t> limit) {
            const std::size_t dropped = end - i;
            const std::size_t reused = std::min(dropped, pending.size());
            for (std::size_t t = 0; t < reused; ++t) {
                const auto seq = known.seqs[i + t];
                change.updates.emplace_back(seq, list[pending[t]].get());
                change.seqs[pending[t]] = placed = seq;
            }
            for (std::size_t t = reused; t < dropped; ++t) change.deletes.push_back(known.seqs[i + t]);
            const std::size_t extra = pending.size() - reused;
            if (extra > 0 && limit && *limit - placed <= static_cast<std::int64_t>(extra)) return false;
            for (std::size_t t = reused; t < pending.size(); ++t) {
                change.inserts.emplace_back(++placed, list[pending[t]].get());
                change.seqs[pending[t]] = placed;
            }
            pending.clear();
            i = end;
            return true;
        };

        for (std::size_t j = 0; j < list.size(); ++j) {
            const Record* record = list[j].get();
            std::size_t at = i;
            if (i >= old.size() || old[i].get() != record) {
                const auto found = places.find(record);
                if (!found) {
                    pending.push_back(j);
                    continue;
                }
                if (*found < i) return std::nullopt;  // moved up
                at = *found;
            }
            if (!closeGap(at, known.seqs[at])) return std::nullopt;
            change.seqs[j] = placed = known.seqs[at];
            i = at + 1;
        }
        if (!closeGap(old.size(), std::nullopt)) return std::nullopt;
        return change;
    }
};

std::expected<std::unique_ptr<SqliteStore>, std::string> SqliteStore::open(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<SqliteStore> store(new SqliteStore(db, file));
    if (opened != SQLITE_OK) return std::unexpected("cannot open the store " + file.string() + ": " + store->error());
    for (const auto* sql : {
             "PRAGMA journal_mode=WAL",
             "PRAGMA synchronous=FULL",
             "CREATE TABLE IF NOT EXISTS entries(key TEXT PRIMARY KEY NOT NULL, value TEXT)",
             "CREATE TABLE IF NOT EXISTS list_records(key TEXT NOT NULL, seq INTEGER NOT NULL, "
             "record TEXT NOT NULL, PRIMARY KEY(key, seq)) WITHOUT ROWID",
         }) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            return std::unexpected("cannot open the store " + file.string() + ": " + store->error());
        }
    }
    return store;
}

SqliteStore::~SqliteStore() {
    for (const auto& [sql, statement] : statements_) sqlite3_finalize(statement);
    sqlite3_close(db_);
}

std::string SqliteStore::error() const {
    return errorOf(db_);
}

SqliteStore::Query SqliteStore::query(std::string_view sql) {
    auto& statement = statements_[sql];
    if (!statement) {
        sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                           nullptr);
    }
    return Query(statement);
}

KeyValueStore::Result<void> SqliteStore::exec(std::string_view sql) {
    if (!query(sql).run()) return std::unexpected(error());
    return {};
}

KeyValueStore::Result<void> SqliteStore::inTransaction(const std::function<Result<void>()>& body) {
    // Counted before anything is written, so that a reader that finds the count unchanged after its own read
    // began knows it read no write made since the count was taken.
    writes_->fetch_add(1);
    if (auto begun = exec("BEGIN IMMEDIATE"); !begun) return begun;
    auto outcome = body();
    if (outcome) outcome = exec("COMMIT");
    if (!outcome) exec("ROLLBACK");
    return outcome;
}

KeyValueStore::Result<std::optional<std::string>> SqliteStore::get(std::string_view key) {
    auto entry = query("SELECT value FROM entries WHERE key = ?");
    entry.bind(key);
    const int found = entry.step();
    if (found == SQLITE_DONE) return std::optional<std::string>{};
    if (found != SQLITE_ROW) return std::unexpected(error());
    if (!entry.isNull(0)) return std::optional<std::string>(entry.text(0));

    auto rows = query("SELECT record FROM list_records WHERE key = ? ORDER BY seq");
    rows.bind(key);
    std::string text = "[";
    int step = 0;
    for (bool first = true; (step = rows.step()) == SQLITE_ROW; first = false) {
        if (!first) text += ',';
        text += rows.text(0);
    }
    if (step != SQLITE_DONE) return std::unexpected(error());
    text += ']';
    return std::optional<std::string>(std::move(text));
}

KeyValueStore::Result<void> SqliteStore::set(std::string_view key, std::string_view value) {
    auto outcome = inTransaction([&]() -> Result<void> {
        if (!query("DELETE FROM list_records WHERE key = ?").bind(key).run()) return std::unexpected(error());
        auto upsert =
            query("INSERT INTO entries(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
        if (!upsert.bind(key).bind(value).run()) return std::unexpected(error());
        return {};
    });
    if (outcome) knownLists_.erase(std::string(key));
    return outcome;
}

KeyValueStore::Result<void> SqliteStore::remove(std::string_view key) {
    auto outcome = inTransaction([&]() -> Result<void> {
        if (!query("DELETE FROM list_records WHERE key = ?").bind(key).run()) return std::unexpected(error());
        if (!query("DELETE FROM entries WHERE key = ?").bind(key).run()) return std::unexpected(error());
        return {};
    });
    if (outcome) knownLists_.erase(std::string(key));
    return outcome;
}

KeyValueStore::Result<std::size_t> SqliteStore::count() {
    auto counted = query("SELECT count(*) FROM entries");
    if (counted.step() != SQLITE_ROW) return std::unexpected(error());
    return static_cast<std::size_t>(counted.integer(0));
}

KeyValueStore::Result<std::optional<std::string>> SqliteStore::key(std::size_t index) {
    auto found = query("SELECT key FROM entries ORDER BY rowid LIMIT 1 OFFSET ?");
    found.bind(static_cast<std::int64_t>(index));
    const int step = found.step();
    if (step == SQLITE_DONE) return std::optional<std::string>{};
    if (step != SQLITE_ROW) return std::unexpected(error());
    return std::optional<std::string>(found.text(0));
}

KeyValueStore::Result<void> SqliteStore::clear() {
    auto outcome = inTransaction([&]() -> Result<void> {
        if (!query("DELETE FROM list_records").run()) return std::unexpected(error());
        if (!query("DELETE FROM entries").run()) return std::unexpected(error());
        return {};
    });
    if (outcome) knownLists_.clear();
    return outcome;
}

KeyValueStore::Result<KeyValueStore::Entries> SqliteStore::replaceAll(const Entries& entries) {
    Entries failures;
    auto outcome = inTransaction([&]() -> Result<void> {
        if (!query("DELETE FROM list_records").run()) return std::unexpected(error());
        if (!query("DELETE FROM entries").run()) return std::unexpected(error());
        for (const auto& [key, value] : entries) {
            auto upsert = query(
                "INSERT INTO entries(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
            if (!upsert.bind(key).bind(value).run()) failures.emplace_back(key, error());
        }
        return {};
    });
    knownLists_.clear();
    if (!outcome) return std::unexpected(outcome.error());
    return failures;
}

// Every key in the connection's read transaction, with its value's text, or nothing for a list kept as rows.
KeyValueStore::Result<std::vector<SqliteStore::KeyRead>> SqliteStore::readKeys(sqlite3* db) {
    const auto keys = prepare(db, "SELECT key, value FROM entries ORDER BY rowid");
    if (!keys) return std::unexpected(errorOf(db));
    std::vector<KeyRead> read;
    Query entry(keys.get());
    int step = 0;
    while ((step = entry.step()) == SQLITE_ROW) {
        read.emplace_back(entry.text(0), entry.isNull(1) ? std::nullopt : std::optional<std::string>(entry.text(1)));
    }
    if (step != SQLITE_DONE) return std::unexpected(errorOf(db));
    return read;
}

// The text of a list kept as rows, as get joins it.
KeyValueStore::Result<std::string> SqliteStore::readListRowsText(sqlite3* db, sqlite3_stmt* rows,
                                                                 std::string_view key) {
    std::string list = "[";
    Query record(rows);
    record.bind(key);
    int row = 0;
    for (bool first = true; (row = record.step()) == SQLITE_ROW; first = false) {
        if (!first) list += ',';
        list += record.text(0);
    }
    if (row != SQLITE_DONE) return std::unexpected(errorOf(db));
    list += ']';
    return list;
}

RecordList& SqliteStore::KnownList::edited() {
    // Only this store's thread makes new owners, so a count of one cannot grow while the list is edited; the
    // fence orders the edit after a reader's last look, which came before it let go.
    if (records.use_count() > 1) {
        records = std::make_shared<RecordList>(*records);
    } else {
        std::atomic_thread_fence(std::memory_order_acquire);
    }
    return *records;
}

std::function<KeyValueStore::Result<KeyValueStore::Entries>()> SqliteStore::snapshotReader() {
    return [file = file_]() -> Result<Entries> {
        auto connection = openReading(file);
        if (!connection) return std::unexpected(connection.error());
        sqlite3* db = connection->get();
        auto keys = readKeys(db);
        const auto rows = prepare(db, "SELECT record FROM list_records WHERE key = ? ORDER BY seq");
        if (!keys || !rows) return std::unexpected(keys ? errorOf(db) : keys.error());
        Entries entries;
        for (auto& [key, value] : *keys) {
            if (!value) {
                auto list = readListRowsText(db, rows.get(), key);
                if (!list) return std::unexpected(list.error());
                value = std::move(*list);
            }
            entries.emplace_back(std::move(key), std::move(*value));
        }
        return entries;
    };
}

std::function<KeyValueStore::Result<KeyValueStore::BackupContent>()> SqliteStore::backupReader() {
    // The lists as the store knows them now, which are what their rows hold until the next write.
    std::map<std::string, std::shared_ptr<const RecordList>, std::less<>> known;
    for (const auto& [key, list] : knownLists_) known.emplace(key, list.records);
    return [file = file_, writes = writes_, writesBefore = writes_->load(),
            known = std::move(known)]() -> Result<BackupContent> {
        auto connection = openReading(file);
        if (!connection) return std::unexpected(connection.error());
        sqlite3* db = connection->get();
        auto keys = readKeys(db);
        const auto rows = prepare(db, "SELECT record FROM list_records WHERE key = ? ORDER BY seq");
        if (!keys || !rows) return std::unexpected(keys ? errorOf(db) : keys.error());
        // The read began with the keys: with no write since the lists were taken, they are what it would read.
        const bool knownCurrent = writes->load() == writesBefore;
        BackupContent content;
        content.reserve(keys->size());
        for (auto& [key, value] : *keys) {
            if (value) {
                content.push_back({std::move(key), std::move(*value), std::nullopt});
                continue;
            }
            if (const auto list = known.find(key); knownCurrent && list != known.end()) {
                content.push_back({std::move(key), {}, *list->second});
                continue;
            }
            auto list = readListRowsText(db, rows.get(), key);
            if (!list) return std::unexpected(list.error());
            content.push_back({std::move(key), std::move(*list), std::nullopt});
        }
        return content;
    };
}

KeyValueStore::Result<SqliteStore::ListRead> SqliteStore::readListRows(sqlite3* db, std::string_view key) {
    const auto entryStatement = prepare(db, "SELECT value FROM entries WHERE key = ?");
    const auto rowStatements = prepare(db, "SELECT seq, record FROM list_records WHERE key = ? ORDER BY seq");
    if (!entryStatement || !rowStatements) return std::unexpected(errorOf(db));
    {
        Query entry(entryStatement.get());
        entry.bind(key);
        const int found = entry.step();
        if (found == SQLITE_DONE) return ListRead{};
        if (found != SQLITE_ROW) return std::unexpected(errorOf(db));
        // Plain text, for instance from a restore: it becomes rows when the list is next stored.
        if (!entry.isNull(0)) return ListRead{readListText(entry.text(0)), false, std::nullopt};
    }
    RecordList records;
    std::vector<std::int64_t> seqs;
    std::string unreadable;
    Query rows(rowStatements.get());
    rows.bind(key);
    int step = 0;
    while ((step = rows.step()) == SQLITE_ROW) {
        const auto text = rows.text(1);
        // A record as deep as a whole list would make the list's text unreadable.
        auto record = readRecord(std::string(text));
        if (!record) {
            unreadable += unreadable.empty() ? '[' : ',';
            unreadable += text;
            continue;
        }
        records.push_back(std::move(record));
        seqs.push_back(rows.integer(0));
    }
    if (step != SQLITE_DONE) return std::unexpected(errorOf(db));
    if (!unreadable.empty()) {
        // Not known, so the next store rewrites the list and the unreadable rows go. With no row that reads,
        // the unreadable ones are the whole text.
        unreadable += ']';
        if (records.empty()) return ListRead{{std::nullopt, std::move(unreadable)}, true, std::nullopt};
        return ListRead{{std::move(records), std::move(unreadable)}, true, std::nullopt};
    }
    auto list = records;
    KnownList known{std::make_shared<RecordList>(std::move(records)), std::move(seqs)};
    return ListRead{{std::move(list), {}, true}, true, std::move(known)};
}

StoredList SqliteStore::adopt(std::string_view key, ListRead read) {
    if (read.fromRows) knownLists_.erase(std::string(key));
    if (read.known) knownLists_.emplace(std::string(key), std::move(*read.known));
    return std::move(read.stored);
}

KeyValueStore::Result<StoredList> SqliteStore::readList(std::string_view key) {
    auto read = readListRows(db_, key);
    if (!read) return std::unexpected(read.error());
    return adopt(key, std::move(*read));
}

std::unique_ptr<KeyValueStore::ListLoad> SqliteStore::loadList(std::string_view key) {
    class ReadOnWorker final : public ListLoad {
    public:
        ReadOnWorker(SqliteStore& store, std::string_view key)
            : store_(store), key_(key), file_(store.file_), changesBefore_(sqlite3_total_changes64(store.db_)) {}
        void read() override {
            auto connection = openReading(file_);
            read_ = connection ? readListRows(connection->get(), key_) : std::unexpected(connection.error());
        }
        Result<StoredList> take() override {
            // A write since this load began may be missing from what was read; a failure on the worker's own
            // connection is tried again on the store's, whose failure is the one to report.
            if (!read_ || sqlite3_total_changes64(store_.db_) != changesBefore_) return store_.readList(key_);
            return store_.adopt(key_, std::move(*read_));
        }
        const RecordList* readRecords() const override {
            return read_ && read_->stored.records ? &*read_->stored.records : nullptr;
        }

    private:
        SqliteStore& store_;
        std::string key_;
        std::filesystem::path file_;
        sqlite3_int64 changesBefore_;
        Result<ListRead> read_ = std::unexpected(std::string());
    };
    return std::make_unique<ReadOnWorker>(*this, key);
}

KeyValueStore::Result<void> SqliteStore::writeList(std::string_view key, const RecordList& list) {
    const auto known = knownLists_.find(key);
    if (known == knownLists_.end()) return rewriteList(key, list);
    const auto change = Change::between(known->second, list);
    if (!change) return rewriteList(key, list);
    return applyChange(key, known->second, list, *change);
}

KeyValueStore::Result<void> SqliteStore::writeListChange(std::string_view key, const RecordList& list,
                                                         const ListChange& change) {
    const auto found = knownLists_.find(key);
    if (found == knownLists_.end()) return rewriteList(key, list);
    KnownList& known = found->second;
    const auto positions = positionsOf(*known.records, change.removed);
    if (positions.size() != change.removed.size() ||
        known.records->size() - positions.size() + change.added.size() != list.size()) {
        return writeList(key, list);  // not the change of the list stored: compare the lists as a whole
    }
    // The removed records' rows go; the added ones take rows after the last, so the rows keep the list's order.
    std::int64_t next = known.seqs.empty() ? 1 : known.seqs.back() + 1;
    auto outcome = inTransaction([&]() -> Result<void> {
        for (const auto position : positions) {
            if (!query("DELETE FROM list_records WHERE key = ? AND seq = ?")
                     .bind(key)
                     .bind(known.seqs[position])
                     .run()) {
                return std::unexpected(error());
            }
        }
        for (std::size_t i = 0; i < change.added.size(); ++i) {
            auto insert = query("INSERT INTO list_records(key, seq, record) VALUES(?, ?, ?)");
            const auto seq = next + static_cast<std::int64_t>(i);
            if (!insert.bind(key).bind(seq).bind(change.added[i]->text()).run()) return std::unexpected(error());
        }
        return {};
    });
    if (!outcome) return outcome;  // the rows and what the store knows of them are both unchanged

    RecordList& records = known.edited();
    eraseAt(records, positions);
    eraseAt(known.seqs, positions);
    for (const auto& record : change.added) {
        records.push_back(record);
        known.seqs.push_back(next++);
    }
    return {};
}

KeyValueStore::Result<void> SqliteStore::rewriteList(std::string_view key, const RecordList& list) {
    auto outcome = inTransaction([&]() -> Result<void> {
        if (!query("DELETE FROM list_records WHERE key = ?").bind(key).run()) return std::unexpected(error());
        auto upsert =
            query("INSERT INTO entries(key, value) VALUES(?, NULL) ON CONFLICT(key) DO UPDATE SET value = NULL");
        if (!upsert.bind(key).run()) return std::unexpected(error());
        for (std::size_t i = 0; i < list.size(); ++i) {
            auto insert = query("INSERT INTO list_records(key, seq, record) VALUES(?, ?, ?)");
            if (!insert.bind(key).bind(static_cast<std::int64_t>(i + 1)).bind(list[i]->text()).run()) {
                return std::unexpected(error());
            }
        }
        return {};
    });
    if (!outcome) {
        knownLists_.erase(std::string(key));
        return outcome;
    }
    KnownList known{std::make_shared<RecordList>(list), {}};
    known.seqs.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) known.seqs.push_back(static_cast<std::int64_t>(i + 1));
    knownLists_.insert_or_assign(std::string(key), std::move(known));
    return {};
}

KeyValueStore::Result<void> SqliteStore::applyChange(std::string_view key, KnownList& known, const RecordList& list,
                                                     const Change& change) {
    if (change.updates.empty() && change.inserts.empty() && change.deletes.empty()) {
        known.records = std::make_shared<RecordList>(list);
        return {};
    }
    auto outcome = inTransaction([&]() -> Result<void> {
        for (const auto seq : change.deletes) {
            if (!query("DELETE FROM list_records WHERE key = ? AND seq = ?").bind(key).bind(seq).run()) {
                return std::unexpected(error());
            }
        }
        for (const auto& [seq, record] : change.updates) {
            auto update = query("UPDATE list_records SET record = ? WHERE key = ? AND seq = ?");
            if (!update.bind(record->text()).bind(key).bind(seq).run()) return std::unexpected(error());
        }
        for (const auto& [seq, record] : change.inserts) {
            auto insert = query("INSERT INTO list_records(key, seq, record) VALUES(?, ?, ?)");
            if (!insert.bind(key).bind(seq).bind(record->text()).run()) return std::unexpected(error());
        }
        return {};
    });
    if (!outcome) return outcome;  // the rows and what the store knows of them are both unchanged

    known.records = std::make_shared<RecordList>(list);
    known.seqs = change.seqs;
    return {};
}

}  // namespace brindle
