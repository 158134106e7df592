/*
 * Exercises restoring a backup file into the store: what is replaced, what is kept, what is logged
 * and which files are refused. Most tests build a fixture with a real SQLite store and real files
 * in a fresh temporary folder, script the file choice, run a restore and compare the store's
 * entries in order. The remaining collaborators are fakes, and the tests read the outcome as soon
 * as the restore call returns. Some go on with a sync or a daily snapshot, to check that a restore
 * fits together with the backups written before and after it.
 */
#include "core/backup_restore.hpp"

#include "core/backup_file.hpp"
#include "core/backup_sync.hpp"
#include "core/snapshots.hpp"
#include "core/sqlite_store.hpp"
#include "core/testing/fakes.hpp"
#include "core/testing/memory_store.hpp"
#include "shell/file_service.hpp"
#include "shell/testing/child_process.hpp"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace brindle {
namespace {

using namespace std::chrono_literals;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;

// The store key of the remembered backup path. A value already in the store wins over one in the
// restored file.
constexpr std::string_view kPathKey = "_brindle_backup_file_path";

// A real store and real files in a folder of the test's own.
struct Fixture {
    // Members are initialised in the order they are declared, so the folder has to come before the
    // store, scope and data that use it, and restore after the parts it refers to. mkdtemp
    // overwrites the X's in place, which is why the name is a mutable string.
    std::filesystem::path folder = [] {
        std::string name = (std::filesystem::temp_directory_path() / "brindle-restore-XXXXXX").string();
        return std::filesystem::path(::mkdtemp(name.data()));
    }();
    std::unique_ptr<SqliteStore> store = *SqliteStore::open(folder / "store.sqlite");
    PathScope scope{ScopeFolders{.home = folder.string(), .documents = {}, .downloads = {}}};
    FileService files{scope};
    testing::RecordingConsole console;
    testing::RecordingEvents events;
    testing::ScriptedDialogs dialogs;
    testing::InlineBackground background;
    BackupLocation location{*store, console};
    testing::FakeClock clock;
    DataFolder data{folder};
    DiskSnapshotFolder snapshots{data};
    BackupRestore restore{*store, location, dialogs, files, snapshots, clock, background, console, events};

    // Gives the store two entries, so that a test can see whether a restore removed or kept them.
    Fixture() {
        store->setList("timeTracker_projects", {makeRecord(Json{{"id", "1"}, {"name", "Old"}})});
        (void)store->set("disclaimer", "true");
    }
    // The body runs before the members are destroyed, so the store is still open here; POSIX lets
    // open files be unlinked.
    ~Fixture() { std::filesystem::remove_all(folder); }

    // Writes the bytes unchanged, with no text conversion, so that invalid UTF-8 and byte-order
    // marks reach the restore as given. An existing file of that name is replaced.
    std::string file(const std::string& name, std::string_view bytes) {
        const auto path = (folder / name).string();
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    KeyValueStore::Entries contents() { return *store->snapshotReader()(); }
    // Scripts one file choice, with nullopt for a cancel, and returns what the restore reports.
    // The outcome has three forms: an error, an empty value after a cancel, or the path of the
    // safety copy after a restore. The callback must have run before restoreFromBackupFile
    // returns, or the last line would read an empty optional.
    RestoreOutcome restoreFrom(std::optional<std::string> path) {
        dialogs.openAnswers.push_back(std::move(path));
        std::optional<RestoreOutcome> outcome;
        restore.restoreFromBackupFile([&](RestoreOutcome result) { outcome = std::move(result); });
        return *outcome;
    }
};

TEST(BackupRestore, ReplacesTheWholeStoreAndKeepsTheEarlierBackupPath) {
    Fixture f;
    (void)f.store->set(kPathKey, "/home/u/earlier.json");
    // A string member is stored as its text, other values as compact JSON: 3 becomes "3", and
    // {"a": [true]} loses its space. The path in the file must give way to the store's own, yet
    // the key keeps the file's third place.
    const auto path = f.file("backup.json", R"({"timeTracker_projects":"[{\"id\":\"2\"}]","count":3,)"
                                            R"("_brindle_backup_file_path":"/elsewhere.json","obj":{"a": [true]}})");
    f.console.lines.clear();
    const auto outcome = f.restoreFrom(path);

    ASSERT_TRUE(outcome);
    EXPECT_TRUE(*outcome);
    EXPECT_EQ(f.dialogs.openCalls.at(0).title, "Select backup file to restore from");
    EXPECT_EQ(f.dialogs.openCalls.at(0).filters.at(0).name, "JSON Files");
    EXPECT_THAT(f.dialogs.openCalls.at(0).filters.at(0).extensions, ElementsAre("json"));
    EXPECT_EQ(f.dialogs.openCalls.at(0).rememberedPath, "/home/u/earlier.json");
    EXPECT_THAT(f.contents(),
                ElementsAre(Pair("timeTracker_projects", R"([{"id":"2"}])"), Pair("count", "3"),
                            Pair(std::string(kPathKey), "/home/u/earlier.json"), Pair("obj", R"({"a":[true]})")))
        << "the disclaimer flag, absent from the file, is gone";
    // The order matters: the safety copy is reported before the restore is. The count of 4
    // includes the path key, because the file has it as a member.
    EXPECT_THAT(f.console.texts(), ElementsAre(::testing::StartsWith("🛟 Safety copy of the current data: " +
                                                                     (f.folder / "snapshots/before-restore-").string()),
                                               "🔍 Getting saved file path: /home/u/earlier.json",
                                               "✅ Successfully restored 4 localStorage items from backup",
                                               "🔧 Set saved file path: /home/u/earlier.json"));
}

TEST(BackupRestore, WithoutALocationTheRestoredFileBecomesItAndIsRewrittenAfterTheRestart) {
    Fixture f;
    // The uneven spacing differs from the layout a sync writes, so the comparison at the end can
    // tell a rewritten file from an untouched one.
    const auto path = f.file("old-backup.json", R"({"disclaimer":"true", "timeTracker_invoices" : "[]"})");
    ASSERT_TRUE(f.restoreFrom(path));
    EXPECT_EQ(f.dialogs.openCalls.at(0).rememberedPath, std::nullopt);
    EXPECT_EQ(*f.store->get(kPathKey), path);

    testing::ManualTimer timer;
    BackupSync sync(*f.store, f.location, f.dialogs, f.files, timer, f.background, f.console);
    sync.syncLocalStorageToFile();
    timer.advance(500ms);
    // The restore has already set the location, so the sync must write there without asking for
    // one.
    EXPECT_TRUE(f.dialogs.saveCalls.empty());
    std::ifstream written(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}),
              "{\n  \"disclaimer\": \"true\",\n  \"timeTracker_invoices\": \"[]\"\n}");
}

// The page hears of a restore only when the store was replaced, and by then the store already holds the
// backup's data, so what it reads again is the restored data.
TEST(BackupRestore, TellsThePageOnlyOnceTheStoreHoldsTheRestoredData) {
    struct Case {
        const char* what;
        std::optional<std::string> bytes;  // nothing: the file choice is cancelled
        bool told;
    };
    const Case cases[] = {
        {"a backup", R"({"timeTracker_projects":"[{\"id\":\"2\"}]"})", true},
        {"not JSON", "projects: none", false},
        {"no backup data", "[]", false},
        {"a cancelled choice", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        std::vector<std::optional<std::string>> projectsWhenTold;
        // Reads the store during the emit itself. A look at the store after the restore could not
        // show whether the event came before or after the data.
        struct StoreReadingEvents final : EventSink {
            Fixture& fixture;
            std::vector<std::optional<std::string>>& seen;
            StoreReadingEvents(Fixture& f, std::vector<std::optional<std::string>>& s) : fixture(f), seen(s) {}
            void emit(std::string_view name, const Json& payload) override {
                EXPECT_EQ(name, "data.changed");
                EXPECT_EQ(payload, Json({{"cause", "restore"}}));
                const auto projects = fixture.store->get("timeTracker_projects");
                seen.push_back(projects ? std::optional(*projects) : std::nullopt);
            }
        } events{f, projectsWhenTold};
        // The fixture's own restore is bound to the recording events, so a second one is built
        // over the same parts with this sink.
        BackupRestore restore{*f.store, f.location,   f.dialogs, f.files, f.snapshots,
                              f.clock,  f.background, f.console, events};
        f.dialogs.openAnswers.push_back(c.bytes ? std::optional(f.file("backup.json", *c.bytes)) : std::nullopt);
        restore.restoreFromBackupFile([](RestoreOutcome) {});

        using Seen = std::vector<std::optional<std::string>>;
        // Comparing whole lists also pins the number of events: one for a replaced store, none for
        // the other cases.
        EXPECT_EQ(projectsWhenTold, c.told ? Seen{R"([{"id":"2"}])"} : Seen{});
    }
}

// Numbers issued since the backup was written stay issued: the restored store keeps the higher record, in the
// same step as the rest, and the backup file carries it like any other key.
TEST(BackupRestore, AnOlderBackupMakesNoIssuedInvoiceNumberFreeAgain) {
    Fixture f;
    (void)f.store->set("timeTracker_invoices", R"([{"id":"4","invoiceNumber":"INV-202503-004"}])");
    (void)f.store->set("timeTracker_issuedNumbers", R"({"INV-":{"202503":5}})");
    // The file has no record of issued numbers and knows only INV-202503-002, while the store's
    // record for 202503 stands at 5. That 5 has to survive the replacement.
    const auto path =
        f.file("older.json", R"({"timeTracker_invoices":"[{\"id\":\"2\",\"invoiceNumber\":\"INV-202503-002\"}]"})");
    f.console.lines.clear();
    ASSERT_TRUE(f.restoreFrom(path));
    EXPECT_THAT(
        f.contents(),
        ElementsAre(Pair("timeTracker_invoices", R"([{"id":"2","invoiceNumber":"INV-202503-002"}])"),
                    Pair("timeTracker_issuedNumbers", R"({"INV-":{"202503":5}})"), Pair(std::string(kPathKey), path)));
    // Three keys are stored but 1 is reported: the kept number record and the added path are not
    // members of the file.
    EXPECT_THAT(f.console.texts(), ::testing::Contains("✅ Successfully restored 1 localStorage items from backup"));

    testing::ManualTimer timer;
    BackupSync sync(*f.store, f.location, f.dialogs, f.files, timer, f.background, f.console);
    sync.syncLocalStorageToFile();
    timer.advance(500ms);
    std::ifstream written(path, std::ios::binary);
    // The record is itself JSON text inside a JSON string, so its quotes appear escaped in the
    // backup file.
    EXPECT_THAT(std::string(std::istreambuf_iterator<char>(written), {}),
                HasSubstr(R"("timeTracker_issuedNumbers": "{\"INV-\":{\"202503\":5}}")"));
}

// Restores `bytes` over a store with content and expects the refusal with `message` and the same store.
void expectRefused(const std::string& bytes, std::string_view message) {
    Fixture f;
    const auto before = f.contents();
    const auto path = f.file("bad.json", bytes);
    // Clearing the console makes the first line below the restore's own first line.
    f.console.lines.clear();
    const auto outcome = f.restoreFrom(path);

    ASSERT_FALSE(outcome);
    EXPECT_EQ(restoreFailureMessage(outcome.error()), "Failed to restore backup: " + std::string(message));
    EXPECT_EQ(f.console.texts().back(), "❌ Error restoring localStorage from file: " + std::string(message));
    // For unparsable files the parser's detail is logged first, ahead of the general error line
    // and with no safety copy reported before it.
    if (message == kNotJsonBackup) {
        EXPECT_THAT(f.console.texts().front(), HasSubstr("❌ Invalid JSON in backup file: "));
    }
    // The entries include the remembered path, so this also shows that a refused file does not
    // become the backup location.
    EXPECT_EQ(f.contents(), before);
}

TEST(BackupRestore, BadFilesAreRefusedWithTheStoreLeftExactlyAsItWas) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string_view message;
    };
    // Builds {"a":{"a":...1...}} with 100,000 levels. Code that recursed once per level could run
    // out of stack, so deep nesting must end in an ordinary refusal, for objects as well as
    // arrays.
    std::string deepObjects;
    for (int i = 0; i < 100'000; ++i) deepObjects += R"({"a":)";
    deepObjects += "1" + std::string(100'000, '}');
    // Two refusals are told apart: text that does not parse, an empty file included, and valid
    // JSON whose top level is not an object. A string that holds the text of an object is not
    // unwrapped and counts as the second kind.
    const std::vector<Case> cases = {
        {"not JSON", "projects: none", kNotJsonBackup},
        {"a number", "42", kNoBackupData},
        {"a string", R"("{\"a\":\"b\"}")", kNoBackupData},
        {"null", "null", kNoBackupData},
        {"an array", R"(["[]","true"])", kNoBackupData},
        {"an empty file", " \n", kNotJsonBackup},
        {"a 0-byte file", "", kNotJsonBackup},
        {"nested 100,000 levels", std::string(100'000, '[') + std::string(100'000, ']'), kNotJsonBackup},
        {"objects nested 100,000 levels", deepObjects, kNotJsonBackup},
        {"invalid UTF-8 outside a string", "\xC3{}", kNotJsonBackup},
        {"a byte-order mark after the object", "{\"a\":\"b\"}\xEF\xBB\xBF", kNotJsonBackup},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A failed ASSERT inside the helper leaves only the helper, so the later cases still run.
        expectRefused(c.bytes, c.message);
    }
}

TEST(BackupRestore, A200MegabyteFileIsReadAndRefusedWithTheStoreLeftAsItWas) {
    std::string huge = R"({"timeTracker_timeEntries":")";
    // 200u << 20 is 209,715,200 bytes. As the string has no closing quote, the error shows only at
    // the end of the text.
    huge.append(200u << 20, 'x');  // never closed
    expectRefused(huge, kNotJsonBackup);
}

TEST(BackupRestore, AFileThatCannotBeReadShowsUnknownErrorAndACancelChangesNothing) {
    Fixture f;
    const auto before = f.contents();
    // The file is created and then removed, so the choice names a path that can no longer be
    // opened.
    const auto vanished = f.file("vanished.json", "{}");
    std::filesystem::remove(vanished);
    const auto outcome = f.restoreFrom(vanished);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(restoreFailureMessage(outcome.error()), "Failed to restore backup: Unknown error");
    // The cause goes to the console, while the message for the user stays at "Unknown error".
    EXPECT_THAT(f.console.texts().back(), HasSubstr("❌ Error restoring localStorage from file: failed to open file"));

    const auto cancelled = f.restoreFrom(std::nullopt);
    ASSERT_TRUE(cancelled);
    // A cancel is a success with an empty value, not an error.
    EXPECT_FALSE(*cancelled);
    EXPECT_EQ(f.console.texts().back(), "📁 User cancelled file selection");
    EXPECT_EQ(f.contents(), before);
}

// A pipe with no writer and /dev/zero, picked as backups; each restore runs in a child so one that never
// answers fails the case.
TEST(BackupRestore, AFileThatNeverOpensOrNeverEndsFailsAtOnceWithTheStoreLeftAsItWas) {
    for (const bool pipe : {true, false}) {
        // Test failures recorded in a forked child do not reach the parent, so the child returns
        // its findings as lines and the parent checks them. The child has no powers to give up,
        // hence the prepare step that just returns true.
        const auto lines = testing::linesFromChild(
            [] { return true; },
            [pipe] {
                Fixture f;
                const auto before = f.contents();
                const std::string path = pipe ? (f.folder / "backup.json").string() : "/dev/zero";
                // A plain blocking open of a pipe for reading waits until a writer comes, and none
                // does here; /dev/zero opens at once but has no end.
                if (pipe && ::mkfifo(path.c_str(), 0644) != 0) return std::vector<std::string>{"no pipe"};
                // /dev/zero lies outside the fixture's folder. Allowing the path makes the refusal
                // depend on the kind of file, as the "not a regular file" text below confirms.
                f.scope.allowPicked(path);
                const auto outcome = f.restoreFrom(path);
                return std::vector<std::string>{outcome ? "restored" : restoreFailureMessage(outcome.error()),
                                                f.console.texts().back(),
                                                f.contents() == before ? "store unchanged" : "store changed"};
            });
        EXPECT_THAT(lines, ElementsAre("Failed to restore backup: Unknown error",
                                       AllOf(HasSubstr("❌ Error restoring localStorage from file: failed to open file"),
                                             HasSubstr("with error: not a regular file")),
                                       "store unchanged"))
            << (pipe ? "pipe" : "/dev/zero");
    }
}

TEST(BackupRestore, OddButReadableFilesAreRestoredAsThePageWouldReadThem) {
    struct Case {
        const char* what;
        std::string bytes;
        KeyValueStore::Entries restored;  // before the remembered path
    };
    const std::string longName(100'000, 'k');
    // In the duplicate case, a is first seen before b and last given as 3, so the result is a=3,
    // then b=2. A leading byte-order mark is skipped, although one after the object is refused. An
    // object without members is a valid backup and empties the store.
    const std::vector<Case> cases = {
        {"a byte-order mark", "\xEF\xBB\xBF{\"disclaimer\":\"true\"}", {{"disclaimer", "true"}}},
        {"invalid UTF-8 in a value", "{\"a\":\"x\xFFy\"}", {{"a", "x\uFFFDy"}}},
        {"duplicate names: first place, last value", R"({"a":"1","b":"2","a":"3"})", {{"a", "3"}, {"b", "2"}}},
        {"an empty name and a huge one", "{\"\":\"e\",\"" + longName + "\":\"h\"}", {{"", "e"}, {longName, "h"}}},
        {"no members", "{}", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        const auto path = f.file("odd.json", c.bytes);
        ASSERT_TRUE(f.restoreFrom(path));
        auto expected = c.restored;
        // None of these files has the path key and the store had none, so the picked path is added
        // after the restored entries.
        expected.emplace_back(kPathKey, path);
        EXPECT_EQ(f.contents(), expected);
    }
}

TEST(BackupRestore, AMemberThatCannotBeStoredIsSkippedWithAWarning) {
    testing::MemoryStore store;
    testing::RecordingConsole console;
    testing::RecordingEvents events;
    testing::ScriptedDialogs dialogs;
    testing::MemoryFiles files;
    testing::InlineBackground background;
    BackupLocation location(store, console);
    testing::MemorySnapshotFolder snapshots;
    testing::FakeClock clock;
    BackupRestore restore(store, location, dialogs, files, snapshots, clock, background, console, events);
    store.entries = {{"old", "1"}};
    // Makes the write of this one key fail while the others succeed.
    store.failWrites["brindle_invoice_logo"] = "string or blob too big";
    files.files["/b.json"] = R"({"a":"1","brindle_invoice_logo":"data:...","b":"2"})";
    dialogs.openAnswers.push_back(std::optional<std::string>("/b.json"));

    std::optional<RestoreOutcome> outcome;
    restore.restoreFromBackupFile([&](RestoreOutcome result) { outcome = std::move(result); });
    // Checks in turn that the callback ran, that it brought no error and that the restore was not
    // a cancel.
    ASSERT_TRUE(outcome && *outcome && **outcome);
    // The old entry is gone and the member after the failed one is still stored, so one bad key
    // neither stops nor undoes the replacement.
    EXPECT_THAT(store.entries, ElementsAre(Pair("a", "1"), Pair("b", "2"), Pair(std::string(kPathKey), "/b.json")));
    EXPECT_THAT(console.lines,
                ::testing::Contains(Pair(Console::Level::Warn,
                                         "Failed to restore key \"brindle_invoice_logo\": string or blob too big")));
    EXPECT_THAT(console.texts(), ::testing::Contains("✅ Successfully restored 2 localStorage items from backup"));
}

// Returns the file's bytes; a file that cannot be opened gives an empty string, which the
// comparison with a backup text then rejects.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Snapshots, ADailySnapshotRestoresTheStoreAndTheSafetyCopyUndoesARestoreFromTheWrongFile) {
    Fixture f;
    (void)f.store->set(kPathKey, (f.folder / "backup.json").string());
    testing::RecordingBackupScheduler next;
    // The daily snapshots stand in front of another scheduler: a sync request first sees to the
    // day's snapshot and is then passed on, which next.requests counts.
    DailySnapshots daily{next, *f.store, f.snapshots, f.clock, f.background, f.console};
    const auto original = f.contents();
    daily.syncLocalStorageToFile();
    const auto snapshot = (f.folder / "snapshots" / dailySnapshotName(localDate(f.clock.nowMs()))).string();
    ASSERT_TRUE(std::filesystem::exists(snapshot));
    EXPECT_EQ(next.requests, 1);

    // The day goes on: a project renamed, the disclaimer flag gone; then back to the morning's snapshot.
    f.store->setList("timeTracker_projects", {makeRecord(Json{{"id", "1"}, {"name", "Renamed"}})});
    (void)f.store->remove("disclaimer");
    // Taken just before the restore, because the safety copy has to hold this state and not the
    // morning's.
    const auto changed = f.contents();
    const auto fromSnapshot = f.restoreFrom(snapshot);
    ASSERT_TRUE(fromSnapshot && *fromSnapshot);
    EXPECT_EQ(f.contents(), original);
    // The value of the outcome is the path of the safety copy, whose text must be the ordinary
    // backup text of the changed store.
    EXPECT_EQ(fileText(**fromSnapshot), backupFileText(backupSnapshot(changed)));

    // A restore from the wrong file, then one from its safety copy, in the same second.
    const auto wrong = f.restoreFrom(f.file("wrong.json", R"({"timeTracker_projects":"[]","count":"1"})"));
    ASSERT_TRUE(wrong && *wrong);
    // The clock is not moved between the restores, so the time alone cannot tell the copies apart.
    // With equal names the second copy would replace the first.
    EXPECT_NE(**wrong, **fromSnapshot);
    // Confirms that the wrong file really changed the store; otherwise the last check would pass
    // without any undoing.
    EXPECT_NE(f.contents(), original);
    ASSERT_TRUE(f.restoreFrom(**wrong));
    EXPECT_EQ(f.contents(), original);
}

TEST(Snapshots, AFolderThatCannotBeMadeStopsARestoreButNeverAChange) {
    Fixture f;
    // A plain file takes the folder's name, so listing the folder fails with "Not a directory".
    f.file("snapshots", "a file where the folder would be");
    const auto before = f.contents();
    // The backup itself is valid, so the missing safety copy is the only thing that can stop this
    // restore.
    const auto outcome = f.restoreFrom(f.file("good.json", R"({"disclaimer":"false"})"));
    ASSERT_FALSE(outcome);
    EXPECT_EQ(restoreFailureMessage(outcome.error()), "Failed to restore backup: " + std::string(kNoSafetyCopy) +
                                                          "cannot list the folder " +
                                                          (f.folder / "snapshots").string() + ": Not a directory");
    EXPECT_EQ(f.contents(), before);

    testing::RecordingBackupScheduler next;
    DailySnapshots daily{next, *f.store, f.snapshots, f.clock, f.background, f.console};
    (void)f.store->set("disclaimer", "false");
    daily.syncLocalStorageToFile();
    // The request is passed on even though the snapshot failed, so the regular backup still
    // happens.
    EXPECT_EQ(next.requests, 1);
    EXPECT_THAT(f.console.texts().back(), HasSubstr("❌ Failed to write the daily snapshot: cannot list the folder"));
    EXPECT_EQ(*f.store->get("disclaimer"), "false");
}

}  // namespace
}  // namespace brindle
