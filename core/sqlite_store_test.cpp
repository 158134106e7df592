#include "core/sqlite_store.hpp"

#include "core/json_text.hpp"
#include "core/testing/memory_store.hpp"
#include "core/testing/nested_json.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace brindle {
namespace {

class SqliteStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ =
            std::filesystem::temp_directory_path() / ("sqlite_store_test_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path file() const { return folder_ / "store.sqlite"; }
    std::unique_ptr<SqliteStore> open() {
        auto store = SqliteStore::open(file());
        EXPECT_TRUE(store.has_value()) << store.error();
        return std::move(*store);
    }

    std::filesystem::path folder_;
};

std::string getText(KeyValueStore& store, std::string_view key) {
    auto value = store.get(key);
    EXPECT_TRUE(value.has_value()) << value.error();
    return value && *value ? **value : std::string("<absent>");
}

std::vector<std::string> keys(KeyValueStore& store) {
    std::vector<std::string> out;
    const auto count = store.count();
    for (std::size_t i = 0; i < count.value_or(0); ++i) out.push_back(store.key(i).value().value_or("<none>"));
    return out;
}

RecordPtr entry(int n) {
    return makeRecord(Json{
        {"id", "1704700800000-" + std::to_string(n)}, {"projectId", "1"}, {"day", "2024-01-08"}, {"timeSlot", n % 96}});
}

TEST_F(SqliteStoreTest, KeepsTextValuesByteForByteInAStableKeyOrder) {
    const std::string odd("nul \0 bad \xFF\xFE utf-8 😀", 24);
    {
        auto store = open();
        ASSERT_TRUE(store->set("b", "1"));
        ASSERT_TRUE(store->set("a", odd));
        ASSERT_TRUE(store->set("empty", ""));
        ASSERT_TRUE(store->set("b", "2"));  // keeps its place
        ASSERT_TRUE(store->remove("absent"));
        EXPECT_EQ(keys(*store), (std::vector<std::string>{"b", "a", "empty"}));
        EXPECT_EQ(store->key(3).value(), std::nullopt);
        EXPECT_EQ(store->get("absent").value(), std::nullopt);
    }
    auto store = open();
    EXPECT_EQ(getText(*store, "a"), odd);
    EXPECT_EQ(getText(*store, "b"), "2");
    EXPECT_EQ(getText(*store, "empty"), "");
    ASSERT_TRUE(store->remove("b"));
    EXPECT_EQ(keys(*store), (std::vector<std::string>{"a", "empty"}));
    ASSERT_TRUE(store->clear());
    EXPECT_EQ(store->count().value(), 0u);
    EXPECT_EQ(store->get("a").value(), std::nullopt);
}

TEST_F(SqliteStoreTest, ReadsListsFromTextAndRefusesWhatIsNoList) {
    auto store = open();
    const std::string_view stored = R"([{"id":"1","extra":{"x":[1,2]}},7,"text",null])";
    struct Case {
        std::optional<std::string_view> text;
        std::optional<std::size_t> size;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt}, {"", std::nullopt},     {"not json", std::nullopt}, {R"({"0":{}})", std::nullopt},
        {"5", std::nullopt},          {"[]", std::size_t{0}}, {stored, std::size_t{4}},
    };
    for (const auto& c : cases) {
        if (c.text) {
            ASSERT_TRUE(store->set("list", *c.text));
        } else {
            ASSERT_TRUE(store->remove("list"));
        }
        const auto list = store->getList("list");
        ASSERT_TRUE(list.has_value()) << list.error();
        ASSERT_EQ(list->has_value(), c.size.has_value()) << c.text.value_or("<absent>");
        if (c.size) {
            EXPECT_EQ((*list)->size(), *c.size);
        }
    }
    // Text that was stored whole becomes rows when the list is stored, and reads back the same.
    auto list = *store->getList("list").value();
    ASSERT_TRUE(store->setList("list", list));
    EXPECT_EQ(getText(*store, "list"), stored);
    list.push_back(entry(1));
    ASSERT_TRUE(store->setList("list", list));
    auto reopened = open();
    EXPECT_EQ(getText(*reopened, "list"), listText(list));
    EXPECT_EQ(listText(reopened->getList("list").value().value()), listText(list));
}

// Lists change as the application changes them (appends, replacements in place, deletions, a save of
// cells that drops some entries and appends new ones) and now and then in ways it does not (moves,
// inserts in the middle, one record twice, a whole-text set). Whatever happened, the store must give
// back exactly the list's text, now and after reopening.
TEST_F(SqliteStoreTest, StoredListsAlwaysReadBackAsTheListsText) {
    auto store = open();
    std::mt19937 random(7);
    const auto pick = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(random() % n); };
    RecordList list;
    int made = 0;
    std::size_t longest = 0;
    for (int step = 0; step < 400; ++step) {
        RecordList next = list;
        switch (pick(10)) {
            case 0:
            case 1:
                for (auto n = pick(4) + 1; n > 0; --n) next.push_back(entry(++made));
                break;
            case 2:
            case 3:
                if (!next.empty()) next[pick(next.size())] = entry(++made);
                break;
            case 4:
                if (!next.empty()) next.erase(next.begin() + static_cast<std::ptrdiff_t>(pick(next.size())));
                break;
            case 5:
                for (auto n = pick(4); n > 0 && !next.empty(); --n) {
                    next.erase(next.begin() + static_cast<std::ptrdiff_t>(pick(next.size())));
                }
                for (auto n = pick(5) + 1; n > 0; --n) next.push_back(entry(++made));
                break;
            case 6:
                if (next.size() > 1) std::swap(next[pick(next.size())], next[pick(next.size())]);
                break;
            case 7:
                next.insert(next.begin() + static_cast<std::ptrdiff_t>(pick(next.size() + 1)), entry(++made));
                break;
            case 8:
                if (!next.empty()) next.push_back(next[pick(next.size())]);
                break;
            default:
                if (pick(4) == 0) {
                    ASSERT_TRUE(store->set("entries", listText(next)));
                    next = *store->getList("entries").value();
                } else if (pick(2) == 0) {
                    next.clear();
                }
                break;
        }
        ASSERT_TRUE(store->setList("entries", next));
        list = std::move(next);
        longest = std::max(longest, list.size());
        ASSERT_EQ(getText(*store, "entries"), listText(list)) << "step " << step;
        if (step % 50 == 49) {
            store = open();
            list = *store->getList("entries").value();
            ASSERT_EQ(listText(list), getText(*store, "entries"));
        }
    }
    EXPECT_GT(longest, 40u);
}

// Changes stored by what changed must leave the rows as storing the whole list would, whatever came
// before them: a list written whole, plain text, a failed write, a change that is not of the stored list, the
// list read again through a worker.
TEST_F(SqliteStoreTest, ListsStoredByTheirChangesReadBackAsTheListsText) {
    auto store = open();
    std::mt19937 random(11);
    const auto pick = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(random() % n); };
    RecordList list;
    int made = 0;
    const auto change = [&](std::vector<const Record*> removed, RecordList added) {
        RecordList next;
        for (const auto& record : list) {
            if (std::ranges::find(removed, record.get()) == removed.end()) next.push_back(record);
        }
        next.insert(next.end(), added.begin(), added.end());
        const auto stored = store->changeList("entries", next, ListChange{removed, added});
        if (stored) list = std::move(next);
        return stored;
    };
    for (int step = 0; step < 300; ++step) {
        std::vector<const Record*> removed;
        for (auto n = pick(4); n > 0 && !list.empty(); --n) removed.push_back(list[pick(list.size())].get());
        RecordList added;
        for (auto n = pick(5); n > 0; --n) added.push_back(entry(++made));
        switch (pick(14)) {
            case 0:  // a list stored whole, in another order
                list.push_back(entry(++made));
                if (list.size() > 1) std::swap(list[pick(list.size())], list[pick(list.size())]);
                ASSERT_TRUE(store->setList("entries", list));
                break;
            case 1:  // plain text, so the store knows no rows
                ASSERT_TRUE(store->set("entries", listText(list)));
                list = *store->getList("entries").value();
                break;
            case 2: {  // a record the stored list does not hold is said to leave
                const RecordPtr stranger = entry(++made);
                removed.push_back(stranger.get());
                ASSERT_TRUE(change(removed, added));
                break;
            }
            case 3: {  // a write that fails changes nothing
                sqlite3* other = nullptr;
                ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
                ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
                const auto before = list;
                const auto failed = change(removed, added);
                ASSERT_FALSE(failed.has_value());
                EXPECT_EQ(failed.error(), "database is locked");
                EXPECT_EQ(list, before);
                sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
                sqlite3_close(other);
                break;
            }
            case 4: {  // read again on another thread, perhaps with a write before the read is taken
                auto load = store->loadList("entries");
                std::thread([&] { load->read(); }).join();
                if (pick(2) == 0) {
                    ASSERT_TRUE(change(removed, added));
                }
                auto taken = load->take();
                ASSERT_TRUE(taken.has_value()) << taken.error();
                list = std::move(taken->records).value_or(RecordList{});
                break;
            }
            default:
                ASSERT_TRUE(change(removed, added));
                break;
        }
        ASSERT_EQ(getText(*store, "entries"), listText(list)) << "step " << step;
        if (step % 60 == 59) {
            store = open();
            list = *store->getList("entries").value();
        }
    }
    EXPECT_GT(list.size(), 40u);
}

TEST_F(SqliteStoreTest, AValueIsOnDiskWhenSetReturns) {
    RecordList list = {entry(1), entry(2)};
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Killed right after the calls return: nothing may be left to write.
        auto store = SqliteStore::open(file());
        if (!store || !(*store)->set("disclaimer", "true") || !(*store)->setList("entries", list)) ::_exit(1);
        list.push_back(entry(3));
        if (!(*store)->setList("entries", list)) ::_exit(1);
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    list.push_back(entry(3));
    auto store = open();
    EXPECT_EQ(getText(*store, "disclaimer"), "true");
    EXPECT_EQ(getText(*store, "entries"), listText(list));
}

TEST_F(SqliteStoreTest, FailedWritesReportTheErrorAndChangeNothing) {
    auto store = open();
    RecordList list = {entry(1), entry(2), entry(3)};
    ASSERT_TRUE(store->setList("entries", list));
    ASSERT_TRUE(store->set("plain", "old"));

    // Another connection holding the write lock makes every write fail.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    RecordList changed = {list[0], entry(9), entry(10)};
    const auto failedList = store->setList("entries", changed);
    ASSERT_FALSE(failedList.has_value());
    EXPECT_EQ(failedList.error(), "database is locked");
    for (auto outcome : {store->set("plain", "new"), store->remove("plain"), store->clear()}) {
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error(), "database is locked");
    }
    EXPECT_EQ(getText(*store, "entries"), listText(list));
    EXPECT_EQ(getText(*store, "plain"), "old");

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_TRUE(store->setList("entries", changed));
    EXPECT_EQ(getText(*store, "entries"), listText(changed));
    EXPECT_EQ(getText(*open(), "entries"), listText(changed));
}

TEST_F(SqliteStoreTest, ReplacingEverythingIsAllOrNothingAndASnapshotReadsWhatIsCommitted) {
    auto store = open();
    const RecordList list = {entry(1), entry(2)};
    ASSERT_TRUE(store->set("first", "1"));
    ASSERT_TRUE(store->setList("entries", list));
    ASSERT_TRUE(store->set("last", ""));
    const KeyValueStore::Entries before = {{"first", "1"}, {"entries", listText(list)}, {"last", ""}};
    EXPECT_EQ(*store->snapshotReader()(), before) << "every key in key order, lists as their text";

    // A write that another connection has not committed is not seen; a failed replacement changes nothing.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; DELETE FROM entries", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(*store->snapshotReader()(), before);
    const auto locked = store->replaceAll({{"new", "x"}});
    ASSERT_FALSE(locked.has_value());
    EXPECT_EQ(locked.error(), "database is locked");
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(*store->snapshotReader()(), before);

    const KeyValueStore::Entries restored = {{"entries", "[\"plain text now\"]"}, {"b", "2"}, {"a", "1"}};
    const auto failures = store->replaceAll(restored);
    ASSERT_TRUE(failures.has_value()) << failures.error();
    EXPECT_TRUE(failures->empty());
    EXPECT_EQ(*store->snapshotReader()(), restored);
    EXPECT_EQ(keys(*store), (std::vector<std::string>{"entries", "b", "a"}));
    EXPECT_EQ(getText(*store, "entries"), "[\"plain text now\"]");
    ASSERT_TRUE(store->setList("entries", list)) << "a restored list is stored record by record again";
    EXPECT_EQ(getText(*open(), "entries"), listText(list));
}

// What a store writes it must read back: a list whose text would be nested too deep to read is refused
// and nothing changes, while the deepest list that reads is stored and read back as it was.
TEST_F(SqliteStoreTest, EveryStoreRefusesAListItCouldNotReadBack) {
    testing::MemoryStore memory;
    const auto onDisk = open();
    for (KeyValueStore* store : std::initializer_list<KeyValueStore*>{&memory, onDisk.get()}) {
        const RecordList stored = {entry(1)};
        ASSERT_TRUE(store->setList("entries", stored));
        for (const std::size_t depth : {kMaxRecordDepth + 1, std::size_t{100'000}}) {
            const auto refused = store->setList("entries", {entry(2), makeRecord(testing::projectNested(depth))});
            ASSERT_FALSE(refused.has_value()) << depth;
            EXPECT_EQ(refused.error(), kTooDeepToStore);
            EXPECT_EQ(getText(*store, "entries"), listText(stored));
        }
        const RecordList deepest = {entry(2), makeRecord(testing::projectNested(kMaxRecordDepth))};
        ASSERT_TRUE(store->setList("entries", deepest));
        const auto read = store->readList("entries").value();
        ASSERT_TRUE(read.records.has_value());
        EXPECT_EQ(listText(*read.records), listText(deepest));
        EXPECT_EQ(read.unreadable, "");
        EXPECT_TRUE(parseJson(getText(*store, "entries")).has_value());
    }
}

// Rows that do not read (damaged on disk, or nested as deep as a whole list may be) are handed back as
// text and never dropped unseen; the rows that read make the list, and the next store of the list leaves
// only text that reads.
TEST_F(SqliteStoreTest, RowsThatDoNotReadAreHandedBackAndGoWithTheNextStore) {
    const std::string tooDeep = toJsonText(testing::projectNested(kMaxRecordDepth + 1));
    struct Case {
        std::vector<std::optional<std::string>> rows;  // what each of three rows is changed to on disk
        std::optional<std::vector<int>> reads;         // the entries that still read
        std::string unreadable;
    };
    const Case cases[] = {
        {{std::nullopt, R"({"id":)", std::nullopt}, std::vector{1, 3}, R"([{"id":])"},
        {{"not json", std::nullopt, tooDeep}, std::vector{2}, "[not json," + tooDeep + "]"},
        {{"x", "[1", "{}}"}, std::nullopt, "[x,[1,{}}]"},
    };
    auto store = open();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
    int made = 0;
    for (const auto& c : cases) {
        const std::string key = "list" + std::to_string(++made);  // rows numbered 1, 2, 3
        ASSERT_TRUE(store->setList(key, {entry(1), entry(2), entry(3)}));
        for (std::size_t row = 0; row < c.rows.size(); ++row) {
            if (!c.rows[row]) continue;
            const std::string sql = "UPDATE list_records SET record = '" + *c.rows[row] + "' WHERE key = '" + key +
                                    "' AND seq = " + std::to_string(row + 1);
            ASSERT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        }
        auto read = store->readList(key).value();
        EXPECT_EQ(read.unreadable, c.unreadable);
        ASSERT_EQ(read.records.has_value(), c.reads.has_value()) << c.unreadable;
        RecordList kept;
        for (const int n : c.reads.value_or(std::vector<int>{})) kept.push_back(entry(n));
        if (read.records) {
            EXPECT_EQ(listText(*read.records), listText(kept));
        } else {
            EXPECT_EQ(getText(*store, key), c.unreadable) << "the whole text";
        }

        ASSERT_TRUE(store->setList(key, read.records.value_or(RecordList{})));
        EXPECT_EQ(getText(*open(), key), listText(kept));
    }
    sqlite3_close(other);
}

// A reader may skip writing a list back only when the store holds it just as storing its records would
// keep them. On disk that means rows that all read: a list kept as one text (as a restore or an older
// store left it) is not held so, nor is any text other than the one a store would write.
TEST_F(SqliteStoreTest, AListReadTellsWhetherStoringItAgainWouldChangeNothing) {
    testing::MemoryStore memory;
    const auto onDisk = open();
    const RecordList list = {entry(1), entry(2)};
    const std::string text = listText(list);
    struct Case {
        std::string_view what;
        std::function<KeyValueStore::Result<void>(KeyValueStore&)> store;
        bool asStoredOnDisk;
        bool asStoredInMemory;
    };
    const Case cases[] = {
        {"stored as a list", [&](KeyValueStore& s) { return s.setList("l", list); }, true, true},
        {"stored as an empty list", [&](KeyValueStore& s) { return s.setList("l", {}); }, true, true},
        {"stored as one text", [&](KeyValueStore& s) { return s.set("l", text); }, false, true},
        {"spaced text", [&](KeyValueStore& s) { return s.set("l", "[ " + text.substr(1)); }, false, false},
        {"absent", [&](KeyValueStore& s) { return s.remove("l"); }, false, false},
        {"not a list", [&](KeyValueStore& s) { return s.set("l", "[1,"); }, false, false},
    };
    for (const auto& c : cases) {
        for (KeyValueStore* store : std::initializer_list<KeyValueStore*>{&memory, onDisk.get()}) {
            ASSERT_TRUE(c.store(*store)) << c.what;
            const auto read = store->readList("l");
            ASSERT_TRUE(read.has_value()) << c.what;
            EXPECT_EQ(read->asStored, store == onDisk.get() ? c.asStoredOnDisk : c.asStoredInMemory) << c.what;
        }
    }

    // A row that no longer reads leaves a list that storing changes.
    ASSERT_TRUE(onDisk->setList("l", list));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, R"(UPDATE list_records SET record = '{"id":' WHERE key = 'l' AND seq = 2)", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    const auto damaged = onDisk->readList("l").value();
    ASSERT_TRUE(damaged.records.has_value());
    EXPECT_EQ(damaged.records->size(), 1u);
    EXPECT_FALSE(damaged.asStored);
}

TEST_F(SqliteStoreTest, OpeningInAMissingFolderFails) {
    const auto store = SqliteStore::open(folder_ / "missing" / "store.sqlite");
    ASSERT_FALSE(store.has_value());
    EXPECT_TRUE(store.error().starts_with("cannot open the store " + (folder_ / "missing").string())) << store.error();
}

}  // namespace
}  // namespace brindle
