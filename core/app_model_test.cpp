#include "core/app_model.hpp"

#include "core/records.hpp"
#include "core/sqlite_store.hpp"
#include "core/stored_value.hpp"
#include "core/testing/fakes.hpp"
#include "core/testing/memory_store.hpp"
#include "core/testing/nested_json.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <thread>

#include <unistd.h>

namespace brindle {
namespace {

using testing::MemoryStore;
using testing::RecordingBackupScheduler;
using testing::RecordingConsole;

constexpr std::string_view kSeedText =
    R"([{"id":"1","name":"Client Work A","color":"blue"},{"id":"2","name":"Client Work B","color":"green"},)"
    R"({"id":"3","name":"Internal Project","color":"purple"}])";

struct AppModelTest : ::testing::Test {
    std::optional<std::string> stored(std::string_view key) { return store.get(key).value(); }

    MemoryStore store;
    RecordingBackupScheduler backup;
    RecordingConsole console;
    testing::InlineBackground background;
    AppModel model{store, backup, background, console};
};

TEST_F(AppModelTest, FirstStartShowsTheDisclaimerAndStoresTheSeedAndNoEntries) {
    // Each backup is asked for only once its list is stored.
    std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> atRequests;
    backup.onRequest = [&] { atRequests.emplace_back(stored(keys::projects), stored(keys::timeEntries)); };
    model.load();
    EXPECT_TRUE(model.firstDisplayed());
    ASSERT_EQ(atRequests.size(), 2u);
    EXPECT_EQ(atRequests[0].first, kSeedText);
    EXPECT_EQ(atRequests[0].second, std::nullopt);
    EXPECT_EQ(atRequests[1].second, "[]");
    EXPECT_EQ(listText(model.projects()), kSeedText);
    EXPECT_TRUE(model.timeEntries().empty());
    EXPECT_TRUE(console.lines.empty());
}

// A fallback is written over text that did not read only after that text was handed to the store to keep.
TEST_F(AppModelTest, ListsFallBackOnlyWhenTheirTextIsAbsentEmptyOrNoList) {
    struct Case {
        std::optional<std::string_view> stored;
        std::string_view projects;  // as loaded and as written back
        std::string_view timeEntries;
    };
    const std::string_view kept = R"([{"id":"9","name":"Q \"x\"","color":"teal","later":{"a":[1.50,1e21]}},7])";
    const std::string_view keptWritten = R"([{"id":"9","name":"Q \"x\"","color":"teal","later":{"a":[1.5,1e+21]}},7])";
    const std::string deep = std::string(2000, '[') + std::string(2000, ']');
    const Case cases[] = {
        {std::nullopt, kSeedText, "[]"},
        {"", kSeedText, "[]"},
        {"not json", kSeedText, "[]"},
        {"{}", kSeedText, "[]"},
        {"[", kSeedText, "[]"},
        {deep, kSeedText, "[]"},
        {"[]", "[]", "[]"},
        {kept, keptWritten, keptWritten},
        // As the page reads them: a number too large for a double, bytes that are not UTF-8.
        {R"([{"rate":1e400,"deposit":-0}])", R"([{"rate":null,"deposit":0}])", R"([{"rate":null,"deposit":0}])"},
        {"[{\"name\":\"caf\xE9\"}]", "[{\"name\":\"caf\uFFFD\"}]", "[{\"name\":\"caf\uFFFD\"}]"},
    };
    for (const auto& c : cases) {
        store.entries.clear();
        store.kept.clear();
        if (c.stored) {
            store.set(keys::projects, *c.stored);
            store.set(keys::timeEntries, *c.stored);
        }
        model.load();
        EXPECT_EQ(listText(model.projects()), c.projects) << c.stored.value_or("<absent>");
        EXPECT_EQ(listText(model.timeEntries()), c.timeEntries) << c.stored.value_or("<absent>");
        const bool fellBack = c.stored && !c.stored->empty() && c.projects == kSeedText;
        using Kept = std::vector<std::pair<std::string, std::string>>;
        const Kept handedOver = fellBack ? Kept{{std::string(keys::projects), std::string(*c.stored)},
                                                {std::string(keys::timeEntries), std::string(*c.stored)}}
                                         : Kept{};
        EXPECT_EQ(store.kept, handedOver) << c.stored.value_or("<absent>");
        (void)model.firstDisplayed();
        EXPECT_EQ(stored(keys::projects), c.projects);
        EXPECT_EQ(stored(keys::timeEntries), c.timeEntries);
    }
    EXPECT_TRUE(console.lines.empty());
}

// A list the store holds as it stands is not stored again at the first display, nor after a restore; any
// other is. Either way a backup follows each list, as the write-back of an unchanged list always asked for one.
TEST_F(AppModelTest, WritingBackStoresOnlyListsTheStoreDoesNotHoldAsTheyStand) {
    const std::string entries = R"([{"id":"1-0","projectId":"1","day":"2024-01-08","timeSlot":36}])";
    struct Case {
        std::optional<std::string> projects;
        std::string timeEntries;
        std::vector<std::string> writes;  // as the store saw them, in order
    };
    const Case cases[] = {
        {std::string(kSeedText), entries, {}},
        {std::string(kSeedText), "[]", {}},
        {std::nullopt, entries, {"whole"}},                                     // the seed
        {std::string(kSeedText), "[ " + entries.substr(1), {"whole"}},          // spaced
        {R"([{"id":"1","rate":1.50}])", entries, {"whole"}},                    // written as 1.5
        {std::string(kSeedText), R"([{"id":"1-0"},{"id":"2-0",])", {"whole"}},  // kept, then the fallback
    };
    for (const bool restore : {false, true}) {
        for (const auto& c : cases) {
            store.entries.clear();
            if (c.projects) store.set(keys::projects, *c.projects);
            store.set(keys::timeEntries, c.timeEntries);
            store.listWrites.clear();
            backup.requests = 0;
            if (restore) {
                model.reloadAfterRestore();
            } else {
                model.load();
                (void)model.firstDisplayed();
            }
            EXPECT_EQ(store.listWrites, c.writes) << c.timeEntries << (restore ? " restored" : "");
            EXPECT_EQ(backup.requests, 2) << c.timeEntries << (restore ? " restored" : "");
            EXPECT_EQ(stored(keys::projects), listText(model.projects()));
            EXPECT_EQ(stored(keys::timeEntries), listText(model.timeEntries()));
        }
    }
    EXPECT_TRUE(console.lines.empty());
}

TEST_F(AppModelTest, DisclaimerOpensForAnyValueButExactlyTrue) {
    struct Case {
        std::optional<std::string_view> stored;
        bool opens;
    };
    const Case cases[] = {{"true", false},    {std::nullopt, true}, {"TRUE", true}, {"true ", true},
                          {"\"true\"", true}, {"", true},           {"1", true}};
    for (const auto& c : cases) {
        store.entries.clear();
        if (c.stored) store.set(keys::disclaimer, *c.stored);
        model.load();
        EXPECT_EQ(model.firstDisplayed(), c.opens) << c.stored.value_or("<absent>");
    }
}

TEST_F(AppModelTest, AgreeingStoresTrueAndThenAsksForABackup) {
    backup.onRequest = [&] { EXPECT_EQ(stored(keys::disclaimer), "true"); };
    model.acceptDisclaimer();
    EXPECT_EQ(backup.requests, 1);
    backup.onRequest = nullptr;
    model.load();
    EXPECT_FALSE(model.firstDisplayed());

    store.entries.clear();
    store.failWrites[std::string(keys::disclaimer)] = "QuotaExceededError";
    model.acceptDisclaimer();
    EXPECT_EQ(console.texts(), std::vector<std::string>{"Error saving disclaimer acceptance: QuotaExceededError"});
    EXPECT_EQ(backup.requests, 3);  // only the two lists of the first display
    EXPECT_TRUE(model.firstDisplayed());
}

TEST_F(AppModelTest, AFailedWriteKeepsTheNewListInMemoryAndAsksForNoBackup) {
    model.load();
    (void)model.firstDisplayed();
    const int requests = backup.requests;
    store.failWrites[std::string(keys::projects)] = "disk full";
    store.failWrites[std::string(keys::timeEntries)] = "disk full";

    RecordList projects = model.projects();
    projects.pop_back();
    model.setProjects(projects);
    model.setTimeEntries({makeRecord(Json{{"id", "1-0"}})});

    EXPECT_EQ(model.projects().size(), 2u);
    EXPECT_EQ(model.timeEntries().size(), 1u);
    EXPECT_EQ(stored(keys::projects), kSeedText);
    EXPECT_EQ(stored(keys::timeEntries), "[]");
    EXPECT_EQ(backup.requests, requests);
    // The entries' change tries the projects again first.
    EXPECT_EQ(console.texts(), (std::vector<std::string>{"Error saving projects to localStorage: disk full",
                                                         "Error saving projects to localStorage: disk full",
                                                         "Error saving time entries to localStorage: disk full"}));

    store.failWrites.clear();
    model.setProjects(model.projects());  // the next change stores both current lists, each asking for a backup
    EXPECT_EQ(stored(keys::projects), listText(projects));
    EXPECT_EQ(stored(keys::timeEntries), listText(model.timeEntries()));
    EXPECT_EQ(backup.requests, requests + 2);
}

TEST_F(AppModelTest, AChangeOfAFewEntriesIsStoredAsItsChangeOnceTheStoreHoldsTheListBeforeIt) {
    model.load();
    (void)model.firstDisplayed();
    const auto entry = [](std::string id) { return makeRecord(Json{{"id", std::move(id)}}); };
    ASSERT_TRUE(model.setTimeEntries({entry("a"), entry("b"), entry("c")}));
    const RecordList before = model.timeEntries();
    const int requests = backup.requests;
    const std::uint64_t version = model.timeEntriesVersion();
    store.listWrites.clear();

    const Record* b = before[1].get();
    ASSERT_TRUE(model.changeTimeEntries({&b, 1}, {entry("d")}));
    EXPECT_EQ(stored(keys::timeEntries), R"([{"id":"a"},{"id":"c"},{"id":"d"}])");
    EXPECT_EQ(listText(model.timeEntries()), stored(keys::timeEntries));
    EXPECT_EQ(model.timeEntriesVersion(), version + 1);
    EXPECT_EQ(backup.requests, requests + 1);

    // The store missed a change, so the next one cannot be stored as a change of what it holds.
    store.failWrites[std::string(keys::timeEntries)] = "disk full";
    const Record* a = before[0].get();
    ASSERT_TRUE(model.changeTimeEntries({&a, 1}, {entry("e")}));
    EXPECT_EQ(listText(model.timeEntries()), R"([{"id":"c"},{"id":"d"},{"id":"e"}])");
    EXPECT_EQ(stored(keys::timeEntries), R"([{"id":"a"},{"id":"c"},{"id":"d"}])");
    store.failWrites.clear();
    ASSERT_TRUE(model.changeTimeEntries({}, {entry("f")}));
    EXPECT_EQ(stored(keys::timeEntries), R"([{"id":"c"},{"id":"d"},{"id":"e"},{"id":"f"}])");
    EXPECT_EQ(store.listWrites, (std::vector<std::string>{"change", "change", "whole"}));

    // An entry the store could not read back is refused with the whole change.
    const auto refused =
        model.changeTimeEntries({}, {entry("g"), makeRecord(testing::projectNested(kMaxRecordDepth + 1))});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), kTooDeepToStore);
    EXPECT_EQ(listText(model.timeEntries()), stored(keys::timeEntries));
    EXPECT_EQ(backup.requests, requests + 2);
}

// The store could not read back a list holding a record nested deeper than kMaxRecordDepth: such a list
// is refused before anything copies or writes it whole, and neither the lists shown nor the store change.
TEST_F(AppModelTest, AListTheStoreCouldNotReadBackIsRefusedAndNothingChanges) {
    model.load();
    (void)model.firstDisplayed();
    const int requests = backup.requests;
    const std::uint64_t version = model.timeEntriesVersion();
    for (const std::size_t depth : {kMaxRecordDepth + 1, std::size_t{100'000}}) {
        RecordList projects = model.projects();
        projects.push_back(makeRecord(testing::projectNested(depth)));
        const auto refusedProjects = model.setProjects(std::move(projects));
        ASSERT_FALSE(refusedProjects.has_value()) << depth;
        EXPECT_EQ(refusedProjects.error(), kTooDeepToStore);
        const auto refusedEntries = model.setTimeEntries({makeRecord(testing::projectNested(depth))});
        ASSERT_FALSE(refusedEntries.has_value()) << depth;
        EXPECT_EQ(refusedEntries.error(), kTooDeepToStore);
    }
    EXPECT_EQ(listText(model.projects()), kSeedText);
    EXPECT_TRUE(model.timeEntries().empty());
    EXPECT_EQ(model.timeEntriesVersion(), version);
    EXPECT_EQ(stored(keys::projects), kSeedText);
    EXPECT_EQ(stored(keys::timeEntries), "[]");
    EXPECT_EQ(backup.requests, requests);
    EXPECT_TRUE(console.lines.empty());

    // The deepest list that reads back is stored, and the next start reads it as it was.
    RecordList deepest = model.projects();
    deepest.push_back(makeRecord(testing::projectNested(kMaxRecordDepth)));
    ASSERT_TRUE(model.setProjects(deepest).has_value());
    model.load();
    EXPECT_EQ(listText(model.projects()), listText(deepest));
    EXPECT_TRUE(store.kept.empty());
}

TEST_F(AppModelTest, ListsThatCouldNotBeReadAreNotWrittenOverUntilTheyChange) {
    store.set(keys::timeEntries, R"([{"id":"1-0"}])");
    store.failReads = "I/O error";
    model.load();
    EXPECT_TRUE(model.firstDisplayed());
    store.failReads.reset();
    EXPECT_EQ(stored(keys::timeEntries), R"([{"id":"1-0"}])");
    EXPECT_EQ(stored(keys::projects), std::nullopt);
    EXPECT_EQ(backup.requests, 0);

    model.setTimeEntries({});
    EXPECT_EQ(stored(keys::timeEntries), "[]");
}

TEST_F(AppModelTest, ARestoreReloadsAndWritesBothLists) {
    model.load();
    (void)model.firstDisplayed();
    store.entries.clear();  // the restore replaced everything; the backup had no project list
    store.set(keys::timeEntries, R"([{"id":"5-0","projectId":"2","day":"2024-01-08","timeSlot":36}])");
    backup.requests = 0;
    model.reloadAfterRestore();
    EXPECT_EQ(listText(model.projects()), kSeedText);
    EXPECT_EQ(model.timeEntries().size(), 1u);
    EXPECT_EQ(stored(keys::projects), kSeedText);
    EXPECT_EQ(backup.requests, 2);
}

// The page's first load takes what the load ahead read; every other load, and a reload after a restore,
// reads the store as it then stands.
TEST(AppModelLoading, ListsAreReadOnAWorkerAndALoadAheadServesThePagesFirstLoad) {
    MemoryStore store;
    RecordingBackupScheduler backup;
    RecordingConsole console;
    testing::ManualBackground background;
    AppModel model{store, backup, background, console};
    const auto entries = [&] { return listText(model.timeEntries()); };
    const auto storeEntries = [&](int slot) {
        const auto text =
            R"([{"id":"5-0","projectId":"2","day":"2024-01-08","timeSlot":)" + std::to_string(slot) + "}]";
        store.set(keys::timeEntries, text);
        return text;
    };
    int loaded = 0;
    const auto count = [&] { ++loaded; };

    const auto first = storeEntries(1);
    model.loadAhead();
    model.load(count);  // joins the load under way
    EXPECT_EQ(loaded, 0);
    ASSERT_EQ(background.heldCount(), 1u);
    background.runAll();
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(entries(), first);
    EXPECT_EQ(listText(model.projects()), kSeedText);

    const auto ahead = storeEntries(2);
    model.loadAhead();
    std::string seenOnceIn;
    model.whenLoaded([&] { seenOnceIn = entries(); });  // waits, and leaves the lists to the page's load
    EXPECT_EQ(seenOnceIn, "");
    background.runAll();
    EXPECT_EQ(seenOnceIn, ahead);
    storeEntries(3);
    model.load(count);
    EXPECT_EQ(loaded, 2);
    EXPECT_EQ(background.heldCount(), 0u);
    EXPECT_EQ(entries(), ahead);

    const auto later = storeEntries(4);
    model.load(count);
    background.runAll();
    EXPECT_EQ(loaded, 3);
    EXPECT_EQ(entries(), later);

    model.loadAhead();
    background.runAll();
    const auto restored = storeEntries(5);
    model.reloadAfterRestore(count);
    background.runAll();
    EXPECT_EQ(loaded, 4);
    EXPECT_EQ(entries(), restored);
    EXPECT_EQ(store.get(keys::timeEntries).value(), restored);  // written back
}

// The invoice list is parsed once for each stored text: reading it again costs a look at the text while it stays.
TEST_F(AppModelTest, TheInvoiceListIsReadAgainOnlyWhenItsStoredTextChanged) {
    store.set(keys::invoices, R"([{"id":"1","status":"sent"}])");
    model.load();
    ASSERT_EQ(model.invoices().size(), 1u);
    const RecordPtr first = model.invoices()[0];
    const auto version = model.invoicesVersion();
    ASSERT_TRUE(model.readInvoices());
    EXPECT_EQ(model.invoices(), RecordList{first});
    EXPECT_EQ(model.invoicesVersion(), version);

    // Unreadable text gives no invoices and is handed over to keep, once for that text.
    store.set(keys::invoices, "not json");
    ASSERT_TRUE(model.readInvoices());
    ASSERT_TRUE(model.readInvoices());
    EXPECT_TRUE(model.invoices().empty());
    const std::string unreadable = readFailureText(keys::invoices, parseJson("not json").error());
    EXPECT_EQ(console.texts(), std::vector<std::string>{unreadable});
    using Kept = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(store.kept, (Kept{{std::string(keys::invoices), "not json"}}));

    // A store that cannot be read leaves the list shown; the next read takes the store's text again.
    store.set(keys::invoices, R"([{"id":"2"}])");
    ASSERT_TRUE(model.readInvoices());
    store.failReads = "disk I/O error";
    EXPECT_EQ(model.readInvoices(), std::unexpected(std::string("disk I/O error")));
    EXPECT_EQ(listText(model.invoices()), R"([{"id":"2"}])");
    store.failReads.reset();

    // A failed write keeps the new list shown until the store is read again.
    const int requests = backup.requests;
    store.failWrites[std::string(keys::invoices)] = "disk full";
    ASSERT_TRUE(model.setInvoices({makeRecord(Json{{"id", "3"}})}));
    EXPECT_EQ(listText(model.invoices()), R"([{"id":"3"}])");
    EXPECT_EQ(console.texts().back(), writeFailureText(keys::invoices, "disk full"));
    EXPECT_EQ(backup.requests, requests);
    ASSERT_TRUE(model.readInvoices());
    EXPECT_EQ(listText(model.invoices()), R"([{"id":"2"}])");
}

// In the SQLite store, a list that a restore left as one text becomes rows that keep every untouched record's text.
TEST(AppModelInvoices, AChangedListKeepsTheTextOfUntouchedInvoicesInTheStoreOfRecord) {
    const auto folder = std::filesystem::temp_directory_path() / ("app_model_invoices_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string huge = R"({"id":"1","total":1e999})";
    const std::string wide = R"({"id":"2","total":123456789012345678901234567890123456789})";
    const std::string tiny = R"({ "total" : 1e-400 , "id":"3"})";
    {
        auto store = SqliteStore::open(folder / "store.sqlite").value();
        ASSERT_TRUE(store->set(keys::invoices, "[" + huge + R"(,{"id":"gone"},)" + wide + " , " + tiny +
                                                   R"(,{"id":"5","status":"sent"}])"));
        RecordingBackupScheduler backup;
        RecordingConsole console;
        testing::InlineBackground background;
        AppModel model{*store, backup, background, console};
        model.load();
        RecordList list = model.invoices();
        ASSERT_EQ(list.size(), 5u);
        list[4] = makeRecord(Json{{"id", "5"}, {"status", "paid"}});
        ASSERT_TRUE(model.setInvoices(list));
        list.erase(list.begin() + 1);
        ASSERT_TRUE(model.setInvoices(list));
        list.push_back(makeRecord(Json{{"id", "6"}}));
        ASSERT_TRUE(model.setInvoices(list));
        EXPECT_TRUE(console.lines.empty());
        EXPECT_EQ(backup.requests, 3);
    }
    auto reopened = SqliteStore::open(folder / "store.sqlite").value();
    EXPECT_EQ(reopened->get(keys::invoices).value(),
              "[" + huge + "," + wide + "," + tiny + R"(,{"id":"5","status":"paid"},{"id":"6"}])");
    std::filesystem::remove_all(folder);
}

// On disk a list kept as one text, as a restore or an older store left it, becomes rows at the first display.
TEST(AppModelStoreOfRecord, ListsKeptAsOneTextBecomeRowsAtTheFirstDisplay) {
    const auto folder = std::filesystem::temp_directory_path() / ("app_model_rows_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string entries = R"([{"id":"1-0","projectId":"1","day":"2024-01-08","timeSlot":36}])";
    auto store = SqliteStore::open(folder / "store.sqlite").value();
    ASSERT_TRUE(store->set(keys::projects, kSeedText));
    ASSERT_TRUE(store->set(keys::timeEntries, entries));
    RecordingBackupScheduler backup;
    RecordingConsole console;
    testing::InlineBackground background;
    AppModel model{*store, backup, background, console};
    model.load();
    (void)model.firstDisplayed();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((folder / "store.sqlite").c_str(), &other), SQLITE_OK);
    const auto rows = [other](std::string_view key) {
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(other, "SELECT count(*) FROM list_records WHERE key = ?", -1, &count, nullptr);
        sqlite3_bind_text(count, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        const auto counted = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : -1;
        sqlite3_finalize(count);
        return counted;
    };
    EXPECT_EQ(rows(keys::projects), 3);
    EXPECT_EQ(rows(keys::timeEntries), 1);
    sqlite3_close(other);
    EXPECT_EQ(store->get(keys::projects).value(), kSeedText);
    EXPECT_EQ(store->get(keys::timeEntries).value(), entries);
    EXPECT_EQ(backup.requests, 2);
    EXPECT_TRUE(console.lines.empty());
    std::filesystem::remove_all(folder);
}

// A preparation sees the entries on the thread that read them, and what it leaves runs before the waiting.
TEST(AppModelLoading, PreparationsWorkWithTheEntriesOnTheReadingThreadBeforeAnyoneWaitingIsTold) {
    class ThreadBackground final : public Background {
    public:
        void run(std::function<void()> work, std::function<void()> done) override {
            std::thread(std::move(work)).join();
            done();
        }
    };
    const auto folder = std::filesystem::temp_directory_path() / ("app_model_test_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto store = SqliteStore::open(folder / "store.sqlite").value();
    ASSERT_TRUE(store->set(keys::timeEntries, R"([{"id":"1-0","day":"2024-01-08"},{"id":"2-0","day":"2024-01-09"}])"));
    RecordingBackupScheduler backup;
    RecordingConsole console;
    ThreadBackground background;
    AppModel model{*store, backup, background, console};
    std::vector<std::string> events;
    std::thread::id preparedOn;
    model.prepareWithEachLoad([&](const RecordList& entries) -> std::function<void()> {
        preparedOn = std::this_thread::get_id();
        return [&events, read = listText(entries)] { events.push_back("prepared " + read); };
    });

    model.load();                  // the list is plain text: the store reads it on the worker all the same
    (void)model.firstDisplayed();  // now kept as rows
    model.load([&] { events.push_back("loaded " + listText(model.timeEntries())); });

    const std::string text = R"([{"id":"1-0","day":"2024-01-08"},{"id":"2-0","day":"2024-01-09"}])";
    EXPECT_EQ(events, (std::vector<std::string>{"prepared " + text, "prepared " + text, "loaded " + text}));
    EXPECT_NE(preparedOn, std::this_thread::get_id());
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace brindle
