#include "core/guarded_store.hpp"

#include "core/app_model.hpp"
#include "core/records.hpp"
#include "core/sqlite_store.hpp"
#include "core/stored_value.hpp"
#include "core/testing/fakes.hpp"
#include "core/testing/memory_store.hpp"
#include "core/testing/nested_json.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>

#include <unistd.h>

namespace brindle {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using Files = std::vector<std::pair<std::string, std::string>>;

constexpr std::string_view kDiskFull = "database or disk is full";
constexpr std::string_view kSeedText =
    R"([{"id":"1","name":"Client Work A","color":"blue"},{"id":"2","name":"Client Work B","color":"green"},)"
    R"({"id":"3","name":"Internal Project","color":"purple"}])";

RecordPtr entry(int n) {
    return makeRecord(
        Json{{"id", std::to_string(n) + "-0"}, {"projectId", "1"}, {"day", "2024-01-08"}, {"timeSlot", n}});
}

// The application's services over the guarded store, with the store on disk in memory.
struct GuardedStoreTest : ::testing::Test {
    std::optional<std::string> stored(std::string_view key) { return disk.get(key).value(); }

    testing::MemoryStore disk;
    testing::MemoryRecoveryFolder recovered;
    testing::ScriptedDialogs dialogs;
    testing::RecordingConsole console;
    testing::RecordingBackupScheduler backup;
    GuardedStore store{disk, recovered, dialogs, console};
    testing::InlineBackground background;
    AppModel model{store, backup, background, console};
};

// Every kind of write counts: the first failure of a run is shown, and the run ends with a write that
// succeeds. The caller gets each failure as before; a list refused as too deep is no failure of the store.
TEST_F(GuardedStoreTest, AFailedWriteIsShownOnceUntilAWriteSucceedsAgain) {
    disk.failWrites["full"] = std::string(kDiskFull);
    const RecordList list = {entry(1)};
    struct Step {
        std::string_view what;
        std::function<KeyValueStore::Result<void>()> write;
        std::optional<std::string> failure;
        std::size_t boxes;
    };
    const Step steps[] = {
        {"set", [&] { return store.set("fine", "1"); }, std::nullopt, 0},
        {"list", [&] { return store.setList("full", list); }, std::string(kDiskFull), 1},
        {"set", [&] { return store.set("full", "2"); }, std::string(kDiskFull), 1},
        {"remove", [&] { return store.remove("full"); }, std::string(kDiskFull), 1},
        {"too deep", [&] { return store.setList("fine", {makeRecord(testing::projectNested(kMaxRecordDepth + 1))}); },
         kTooDeepToStore, 1},
        {"list", [&] { return store.setList("fine", list); }, std::nullopt, 1},
        {"remove", [&] { return store.remove("full"); }, std::string(kDiskFull), 2},
        {"clear", [&] { return store.clear(); }, std::nullopt, 2},
        {"set", [&] { return store.set("full", "3"); }, std::string(kDiskFull), 3},
    };
    int step = 0;
    for (const auto& s : steps) {
        const auto outcome = s.write();
        ++step;
        EXPECT_EQ(outcome.has_value(), !s.failure) << "step " << step << ": " << s.what;
        if (!outcome && s.failure) {
            EXPECT_EQ(outcome.error(), *s.failure) << "step " << step;
        }
        EXPECT_EQ(dialogs.messages.size(), s.boxes) << "step " << step << ": " << s.what;
    }
    for (const auto& message : dialogs.messages)
        EXPECT_EQ(message, "Your changes could not be saved: " + std::string(kDiskFull));
}

// With the disk full the page is answered as before and shows the change; the user is told once, and the
// next change stores every list whose write failed, so nothing acknowledged is lost.
TEST_F(GuardedStoreTest, ASaveThatFailsIsShownAndStoredWithTheNextChange) {
    model.load();
    (void)model.firstDisplayed();
    disk.failWrites[std::string(keys::projects)] = std::string(kDiskFull);
    disk.failWrites[std::string(keys::timeEntries)] = std::string(kDiskFull);

    const RecordList entries = {entry(36), entry(37)};
    ASSERT_TRUE(model.setTimeEntries(entries).has_value());
    RecordList projects = model.projects();
    projects[0] = makeRecord(withFields(projects[0]->json(), {{"name", "Renamed"}}));
    ASSERT_TRUE(model.setProjects(projects).has_value());
    EXPECT_EQ(listText(model.timeEntries()), listText(entries));
    EXPECT_EQ(listText(model.projects()), listText(projects));
    EXPECT_THAT(dialogs.messages, ElementsAre("Your changes could not be saved: database or disk is full"));
    EXPECT_THAT(console.texts(), ElementsAre("Error saving time entries to localStorage: database or disk is full",
                                             "Error saving projects to localStorage: database or disk is full",
                                             "Error saving time entries to localStorage: database or disk is full"));

    disk.failWrites.erase(std::string(keys::timeEntries));
    disk.failWrites.erase(std::string(keys::projects));
    projects.pop_back();
    ASSERT_TRUE(model.setProjects(projects).has_value());
    EXPECT_EQ(stored(keys::projects), listText(projects));
    EXPECT_EQ(stored(keys::timeEntries), listText(entries)) << "the failed change is stored with the next one";
    EXPECT_EQ(dialogs.messages.size(), 1u);

    disk.failWrites[std::string(keys::timeEntries)] = std::string(kDiskFull);
    ASSERT_TRUE(model.setTimeEntries({}).has_value());
    EXPECT_EQ(dialogs.messages.size(), 2u) << "a failure after a write that succeeded is shown again";
}

// Each reader that falls back from text it cannot read has it kept first; the user is told once where,
// however often the value is read again before it is written over.
TEST_F(GuardedStoreTest, UnreadableTextIsKeptAndTheUserToldWhereOnce) {
    const auto loadLists = [&] { model.load(); };
    const auto openInvoices = [&] { StoredValue(store, backup, console, std::string(keys::invoices), Json::array()); };
    const auto openHeader = [&] { StoredValue(store, backup, console, std::string(keys::headerBlock), Json("")); };
    struct Case {
        std::string_view key;
        std::string_view text;
        std::function<void()> read;
        std::string_view message;
    };
    const Case cases[] = {
        {keys::projects, "not json", loadLists,
         "Your saved projects could not be read. Their text was kept in /data/recovered/timeTracker_projects-1.json."},
        {keys::timeEntries, R"([{"id":"1-0",)", loadLists,
         "Your saved time entries could not be read. Their text was kept in "
         "/data/recovered/timeTracker_timeEntries-1.json."},
        {keys::invoices, R"({"0":[)", openInvoices,
         "Your saved invoices could not be read. Their text was kept in /data/recovered/timeTracker_invoices-1.json."},
        {keys::headerBlock, "Acme Ltd", openHeader,
         "Your saved \"timeTracker_headerBlock\" could not be read. Its text was kept in "
         "/data/recovered/timeTracker_headerBlock-1.json."},
    };
    for (const auto& c : cases) {
        disk.entries.clear();
        recovered.files.clear();
        dialogs.messages.clear();
        console.lines.clear();
        disk.set(c.key, c.text);
        c.read();
        c.read();  // the page starts again, the manager is shown again
        const std::string path = "/data/recovered/" + std::string(c.key) + "-1.json";
        EXPECT_EQ(recovered.files, (Files{{path, std::string(c.text)}})) << c.key;
        EXPECT_THAT(dialogs.messages, ElementsAre(c.message));
        EXPECT_THAT(console.texts(),
                    Contains("Kept the unreadable text of localStorage key \"" + std::string(c.key) + "\" in " + path));
        EXPECT_EQ(stored(c.key), c.text) << "nothing written yet";
    }
    // Other text under a key already kept is kept anew.
    disk.set(keys::headerBlock, "Acme Ltd, Porto");
    openHeader();
    EXPECT_EQ(recovered.files.size(), 2u);
    EXPECT_EQ(dialogs.messages.size(), 2u);
}

// Text that cannot be kept is not written over by the fallback: the user is told, and only their own
// change of the list replaces it.
TEST_F(GuardedStoreTest, TextThatCannotBeKeptIsNotWrittenOverUntilTheUserChangesTheList) {
    const std::string failure = "cannot create the folder /data/recovered: No space left on device";
    recovered.failure = failure;
    disk.set(keys::projects, "not json");
    model.load();
    (void)model.firstDisplayed();
    EXPECT_EQ(listText(model.projects()), kSeedText);
    EXPECT_EQ(stored(keys::projects), "not json");
    EXPECT_EQ(stored(keys::timeEntries), "[]");
    EXPECT_THAT(dialogs.messages,
                ElementsAre("Your saved projects could not be read. Their text could not be kept: " + failure));
    EXPECT_THAT(
        console.texts(),
        ElementsAre("Error keeping the unreadable text of localStorage key \"timeTracker_projects\": " + failure));

    ASSERT_TRUE(model.setProjects(model.projects()).has_value());
    EXPECT_EQ(stored(keys::projects), kSeedText);
}

// On disk the time entries are kept one row each: a row that no longer reads costs only itself. The rows
// that read stay, the one that does not is kept and the user told, and the next start finds a list that reads.
TEST(GuardedSqliteStore, AnEntryThatDoesNotReadIsKeptAndTheOthersStay) {
    const auto folder = std::filesystem::temp_directory_path() / ("guarded_store_test_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto file = folder / "store.sqlite";
    testing::MemoryRecoveryFolder recovered;
    testing::ScriptedDialogs dialogs;
    testing::RecordingConsole console;
    testing::RecordingBackupScheduler backup;
    testing::InlineBackground background;
    {
        auto disk = SqliteStore::open(file).value();
        GuardedStore store(*disk, recovered, dialogs, console);
        AppModel model(store, backup, background, console);
        model.load();
        (void)model.firstDisplayed();
        ASSERT_TRUE(model.setTimeEntries({entry(1), entry(2), entry(3)}).has_value());
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "UPDATE list_records SET record = '{\"id\":\"2-0\",' "
                           "WHERE key = 'timeTracker_timeEntries' AND seq = 2",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);

    for (int start = 0; start < 2; ++start) {
        auto disk = SqliteStore::open(file).value();
        GuardedStore store(*disk, recovered, dialogs, console);
        AppModel model(store, backup, background, console);
        model.load();
        EXPECT_EQ(listText(model.timeEntries()), listText({entry(1), entry(3)}));
        (void)model.firstDisplayed();
        EXPECT_EQ(disk->get(keys::timeEntries).value(), listText({entry(1), entry(3)}));
    }
    EXPECT_EQ(recovered.files, (Files{{"/data/recovered/timeTracker_timeEntries-1.json", R"([{"id":"2-0",])"}}));
    EXPECT_THAT(dialogs.messages, ElementsAre("Some of your saved time entries could not be read. Their text was kept "
                                              "in /data/recovered/timeTracker_timeEntries-1.json."));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace brindle
