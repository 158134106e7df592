#include "core/sqlite_store.hpp"

#include "core/json_text.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <optional>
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
        const auto& old = known.records;
        std::size_t i = 0;                 // next old row not yet kept or dropped
        std::int64_t placed = 0;           // the last sequence number given to the new list
        std::vector<std::size_t> pending;  // new records since the last kept one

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
                const auto found = known.seqOf.find(record);
                if (found == known.seqOf.end()) {
                    pending.push_back(j);
                    continue;
                }
                const auto first = known.seqs.begin() + static_cast<std::ptrdiff_t>(i);
                const auto row = std::lower_bound(first, known.seqs.end(), found->second);
                if (row == known.seqs.end() || *row != found->second) return std::nullopt;  // moved up
                at = static_cast<std::size_t>(row - known.seqs.begin());
                if (old[at].get() != record) return std::nullopt;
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

std::string SqliteStore::error() const { return db_ ? sqlite3_errmsg(db_) : "out of memory"; }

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

std::function<KeyValueStore::Result<KeyValueStore::Entries>()> SqliteStore::snapshotReader() {
    return [file = file_]() -> Result<Entries> {
        sqlite3* db = nullptr;
        const int opened = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        const std::unique_ptr<sqlite3, int (*)(sqlite3*)> connection(db, sqlite3_close);
        const auto failure = [&] { return std::unexpected(std::string(db ? sqlite3_errmsg(db) : "out of memory")); };
        if (opened != SQLITE_OK) return failure();
        sqlite3_busy_timeout(db, 5000);
        // One read transaction, so the entries and the list rows come from the same moment.
        if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return failure();
        const auto prepare = [&](const char* sql) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
            return std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>(statement, sqlite3_finalize);
        };
        const auto text = [](sqlite3_stmt* statement, int column) {
            const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            return std::string_view(data ? data : "",
                                    static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
        };
        auto keys = prepare("SELECT key, value FROM entries ORDER BY rowid");
        auto rows = prepare("SELECT record FROM list_records WHERE key = ? ORDER BY seq");
        if (!keys || !rows) return failure();
        Entries entries;
        int step = 0;
        while ((step = sqlite3_step(keys.get())) == SQLITE_ROW) {
            std::string key(text(keys.get(), 0));
            if (sqlite3_column_type(keys.get(), 1) != SQLITE_NULL) {
                entries.emplace_back(std::move(key), text(keys.get(), 1));
                continue;
            }
            std::string list = "[";
            sqlite3_bind_text64(rows.get(), 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
            int row = 0;
            for (bool first = true; (row = sqlite3_step(rows.get())) == SQLITE_ROW; first = false) {
                if (!first) list += ',';
                list += text(rows.get(), 0);
            }
            sqlite3_reset(rows.get());
            if (row != SQLITE_DONE) return failure();
            list += ']';
            entries.emplace_back(std::move(key), std::move(list));
        }
        if (step != SQLITE_DONE) return failure();
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        return entries;
    };
}

KeyValueStore::Result<StoredList> SqliteStore::readList(std::string_view key) {
    {
        auto entry = query("SELECT value FROM entries WHERE key = ?");
        entry.bind(key);
        const int found = entry.step();
        if (found == SQLITE_DONE) return StoredList{};
        if (found != SQLITE_ROW) return std::unexpected(error());
        // Plain text, for instance from a restore: it becomes rows when the list is next stored.
        if (!entry.isNull(0)) return readListText(entry.text(0));
    }
    knownLists_.erase(std::string(key));
    KnownList known;
    std::string unreadable;
    auto rows = query("SELECT seq, record FROM list_records WHERE key = ? ORDER BY seq");
    rows.bind(key);
    int step = 0;
    while ((step = rows.step()) == SQLITE_ROW) {
        const auto text = rows.text(1);
        // A record as deep as a whole list would make the list's text unreadable.
        auto value = parseJson(text, kMaxRecordDepth);
        if (!value) {
            unreadable += unreadable.empty() ? '[' : ',';
            unreadable += text;
            continue;
        }
        known.records.push_back(std::make_shared<const Record>(std::move(*value), std::string(text)));
        known.seqs.push_back(rows.integer(0));
    }
    if (step != SQLITE_DONE) return std::unexpected(error());
    if (!unreadable.empty()) {
        // Not known, so the next store rewrites the list and the unreadable rows go. With no row that reads,
        // the unreadable ones are the whole text.
        unreadable += ']';
        if (known.records.empty()) return StoredList{std::nullopt, std::move(unreadable)};
        return StoredList{std::move(known.records), std::move(unreadable)};
    }
    known.seqOf.reserve(known.records.size());
    for (std::size_t i = 0; i < known.records.size(); ++i) known.seqOf.emplace(known.records[i].get(), known.seqs[i]);
    auto list = known.records;
    knownLists_.emplace(std::string(key), std::move(known));
    return StoredList{std::move(list), {}};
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
    const auto positions = positionsOf(known.records, change.removed);
    if (positions.size() != change.removed.size() ||
        known.records.size() - positions.size() + change.added.size() != list.size()) {
        return writeList(key, list);  // not the change of the list stored: compare the lists as a whole
    }
    // The removed records' rows go; the added ones take rows after the last, so the rows keep the list's order.
    std::int64_t next = known.seqs.empty() ? 1 : known.seqs.back() + 1;
    auto outcome = inTransaction([&]() -> Result<void> {
        for (const auto position : positions) {
            if (!query("DELETE FROM list_records WHERE key = ? AND seq = ?").bind(key).bind(known.seqs[position]).run()) {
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

    for (const auto position : positions) {
        const auto* record = known.records[position].get();
        if (const auto it = known.seqOf.find(record); it != known.seqOf.end() && it->second == known.seqs[position]) {
            known.seqOf.erase(it);
        }
    }
    eraseAt(known.records, positions);
    eraseAt(known.seqs, positions);
    for (const auto& record : change.added) {
        known.seqOf.insert_or_assign(record.get(), next);
        known.records.push_back(record);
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
    KnownList known{list, {}, {}};
    known.seqs.reserve(list.size());
    known.seqOf.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        known.seqs.push_back(static_cast<std::int64_t>(i + 1));
        known.seqOf.emplace(list[i].get(), static_cast<std::int64_t>(i + 1));
    }
    knownLists_.insert_or_assign(std::string(key), std::move(known));
    return {};
}

KeyValueStore::Result<void> SqliteStore::applyChange(std::string_view key, KnownList& known, const RecordList& list,
                                                     const Change& change) {
    if (change.updates.empty() && change.inserts.empty() && change.deletes.empty()) {
        known.records = list;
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

    // Rows that lost their record: their entries go unless the record sits in another row.
    const auto forget = [&](std::int64_t seq) {
        const auto row = std::lower_bound(known.seqs.begin(), known.seqs.end(), seq);
        const auto* record = known.records[static_cast<std::size_t>(row - known.seqs.begin())].get();
        if (const auto it = known.seqOf.find(record); it != known.seqOf.end() && it->second == seq) {
            known.seqOf.erase(it);
        }
    };
    for (const auto seq : change.deletes) forget(seq);
    for (const auto& [seq, record] : change.updates) forget(seq);
    for (const auto& [seq, record] : change.updates) known.seqOf.insert_or_assign(record, seq);
    for (const auto& [seq, record] : change.inserts) known.seqOf.insert_or_assign(record, seq);
    known.records = list;
    known.seqs = change.seqs;
    return {};
}

}  // namespace brindle
