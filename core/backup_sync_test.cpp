/*
 * Drives BackupSync with a hand-advanced timer, scripted dialogs, in-memory files and a recorded
 * console. Most tests use a background that runs jobs inline, so a whole sync is over when the
 * timer call returns; one test holds the jobs back, and one holds the save dialog open, to look at
 * a sync halfway. Together they cover the delay, the choice of the path, the file's text, the
 * handling of failures and the rule that one sync runs at a time.
 */
#include "core/backup_sync.hpp"

#include "core/testing/fakes.hpp"
#include "core/testing/memory_store.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace brindle {
namespace {

using ::testing::ElementsAre;
using namespace std::chrono_literals;
using testing::ManualTimer;
using testing::MemoryFiles;
using testing::MemoryStore;
using testing::RecordingConsole;
using testing::ScriptedDialogs;

// Has to equal the key BackupLocation uses; tests prepare a remembered path and script its write
// failure through it.
constexpr std::string_view kPathKey = "_brindle_backup_file_path";

// The default argument lets tests write plain `Fixture f`; a test that has to stop between the
// steps passes ManualBackground instead.
template <typename BackgroundKind = testing::InlineBackground>
struct Fixture {
    MemoryStore store;
    RecordingConsole console;
    ScriptedDialogs dialogs;
    MemoryFiles files;
    ManualTimer timer;
    BackgroundKind background;
    BackupLocation location{store, console};
    // Stays last: it takes references to the members above, and, as members are destroyed in
    // reverse order, its destructor can still cancel on the timer.
    BackupSync sync{store, location, dialogs, files, timer, background, console};

    // Unwraps the store's result without a check, so it is for stores whose reads are not set to
    // fail.
    std::optional<std::string> stored(std::string_view key) { return *store.get(key); }
    // Compares whole lines, so an expected line has to include its path or error text.
    long count(std::string_view line) { return std::ranges::count(console.texts(), std::string(line)); }
};

TEST(BackupSync, ChangesWithinTheDelayGiveOneSyncThatAsksForTheFileOnce) {
    Fixture f;
    f.store.entries = {{"timeTracker_projects", "[]"}, {"disclaimer", "true"}};
    // Only one answer is queued, as the path chosen here is to serve the later sync too.
    f.dialogs.saveAnswers.push_back(std::optional<std::string>("/home/u/backup.json"));

    f.sync.syncLocalStorageToFile();
    f.timer.advance(300ms);
    f.sync.syncLocalStorageToFile();
    f.timer.advance(300ms);
    f.sync.syncLocalStorageToFile();
    // The requests come at 0, 300 and 600 ms, so the sync is due at 1100 ms. This stops at 1099,
    // well past the 500 ms of the first request.
    f.timer.advance(499ms);
    EXPECT_TRUE(f.files.files.empty()) << "the last change restarted the delay";
    f.timer.advance(1ms);

    // The full list also fixes the order: the keys are logged before the path is looked up, and
    // the path is saved before the file is written.
    EXPECT_THAT(
        f.console.texts(),
        ElementsAre(
            "🚀 syncLocalStorageToFile called", "🚀 syncLocalStorageToFile called", "🚀 syncLocalStorageToFile called",
            "⏰ Sync timeout executed", R"(📦 Data to sync: ["timeTracker_projects", "disclaimer"])",
            "🔍 Getting saved file path: null", "📁 No saved file path, prompting user to select backup location...",
            "🔧 Set saved file path: /home/u/backup.json", "📁 User selected backup location: /home/u/backup.json",
            "💾 Writing to file: /home/u/backup.json", "✅ localStorage synced to /home/u/backup.json"));
    ASSERT_EQ(f.dialogs.saveCalls.size(), 1u);
    const auto& options = f.dialogs.saveCalls[0];
    EXPECT_EQ(options.title, "Choose location for localStorage backup");
    EXPECT_EQ(options.proposedName, "brindle-localStorage-backup.json");
    ASSERT_EQ(options.filters.size(), 1u);
    EXPECT_EQ(options.filters[0].name, "JSON Files");
    EXPECT_THAT(options.filters[0].extensions, ElementsAre("json"));
    // Nothing was saved or forgotten before, so the dialog gets no place to start from.
    EXPECT_EQ(options.rememberedPath, std::nullopt);
    // The file holds the two entries as they were read before the dialog, without the path that
    // was saved meanwhile.
    EXPECT_EQ(f.files.files["/home/u/backup.json"],
              "{\n  \"timeTracker_projects\": \"[]\",\n  \"disclaimer\": \"true\"\n}");
    EXPECT_EQ(f.stored(kPathKey), "/home/u/backup.json");

    // The next change writes to the remembered path without asking.
    f.store.entries.emplace_back("timeTracker_invoices", "[]");
    // Drops the lines of the first sync, so the count below is about the second alone.
    f.console.lines.clear();
    f.sync.syncLocalStorageToFile();
    f.timer.advance(500ms);
    EXPECT_EQ(f.dialogs.saveCalls.size(), 1u);
    EXPECT_EQ(f.count("✅ Using saved backup path: /home/u/backup.json"), 1);
    EXPECT_THAT(f.files.files["/home/u/backup.json"], ::testing::HasSubstr("timeTracker_invoices"));
}

TEST(BackupSync, ACancelledOrFailedSaveDialogWritesNothingAndTheNextChangeAsksAgain) {
    Fixture f;
    f.store.entries = {{"disclaimer", "true"}};
    // An empty optional is a cancelled dialog; the unexpected value after it is a dialog that
    // could not be shown.
    f.dialogs.saveAnswers.push_back(std::optional<std::string>{});
    f.dialogs.saveAnswers.push_back(std::unexpected(std::string("no window to attach the dialog to")));

    f.sync.syncLocalStorageToFile();
    f.timer.advance(500ms);
    EXPECT_EQ(f.count("📁 User cancelled file selection, skipping sync"), 1);
    // That this second sync runs at all shows that the cancelled one ended properly; otherwise the
    // timer would only have noted a further sync.
    f.sync.syncLocalStorageToFile();
    f.timer.advance(500ms);
    EXPECT_EQ(f.count("❌ Failed to show save dialog: no window to attach the dialog to"), 1);

    EXPECT_EQ(f.dialogs.saveCalls.size(), 2u);
    EXPECT_TRUE(f.files.files.empty());
    // Neither outcome may leave a path behind, or the next sync would write without asking.
    EXPECT_EQ(f.stored(kPathKey), std::nullopt);
    EXPECT_EQ(f.count("💾 Writing to file: "), 0);
}

TEST(BackupSync, TheFileHoldsEveryNonEmptyEntryButThePathEscapedAsTheStoreTextIs) {
    const std::string path = "/home/u/b.json";
    struct Case {
        const char* what;
        KeyValueStore::Entries entries;
        std::string file;
    };
    // A project name with a quote is stored as \" in the list's own JSON. Writing that text as a
    // JSON string escapes both the backslash and the quote, which gives \\\" in the file. In the
    // last case the key "7" comes first although it was added second, and only the control
    // characters are escaped, not the accented letter or the emoji.
    const std::vector<Case> cases = {
        {"only the remembered path", {{std::string(kPathKey), path}}, "{}"},
        {"empty keys and empty values left out",
         {{"", "x"}, {"timeTracker_headerBlock", ""}, {std::string(kPathKey), path}, {"disclaimer", "true"}},
         "{\n  \"disclaimer\": \"true\"\n}"},
        {"a double quote in a project name is escaped twice",
         {{"timeTracker_projects", R"([{"id":"1","name":"The \"Big\" One"}])"}},
         "{\n  \"timeTracker_projects\": \"[{\\\"id\\\":\\\"1\\\",\\\"name\\\":\\\"The \\\\\\\"Big\\\\\\\" "
         "One\\\"}]\"\n}"},
        {"control characters, non-ASCII text and a key that reads as an index",
         {{"note", "a\tb\u0001\u00e9\U0001F680"}, {"7", "seven"}},
         "{\n  \"7\": \"seven\",\n  \"note\": \"a\\tb\\u0001\u00e9\U0001F680\"\n}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.store.entries = c.entries;
        // Gives each case a remembered path, so that no dialog is needed and the result lies under
        // `path`. Where the case has the entry already, the value is the same.
        f.store.entries.emplace_back(kPathKey, path);
        f.sync.syncLocalStorageToFile();
        f.timer.advance(500ms);
        EXPECT_EQ(f.files.files[path], c.file);
    }
}

TEST(BackupSync, AWriteFailureForgetsThePathOnlyWhenThePathIsInvalid) {
    const std::string path = "/home/u/gone/b.json";
    struct Case {
        std::string failure;
        bool forgotten;
    };
    // The first two texts contain one of the phrases that mark a path as invalid. The third starts
    // much like the first but ends in a full disk, which may pass, so the path stays.
    const std::vector<Case> cases = {
        {"failed to open file at path: " + path + " with error: No such file or directory (os error 2)", true},
        {"forbidden path: " + path, true},
        {"failed to write file at path: " + path + " with error: No space left on device (os error 28)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        Fixture f;
        f.store.entries = {{"disclaimer", "true"}, {std::string(kPathKey), path}};
        // Stays set for the second sync as well, so with a kept path that one fails in the same
        // way and still opens no dialog.
        f.files.failures[path] = c.failure;
        f.sync.syncLocalStorageToFile();
        f.timer.advance(500ms);

        const auto lines = f.console.texts();
        // The last three lines are the write, its failure and the decision about the path;
        // forgetting the path adds no line of its own.
        const std::vector<std::string> tail(lines.end() - 3, lines.end());
        EXPECT_EQ(tail[0], "💾 Writing to file: " + path);
        EXPECT_EQ(tail[1], "❌ Failed to write to selected file: " + c.failure);
        EXPECT_EQ(tail[2], c.forgotten ? "❌ Backup path appears to be invalid, removing it"
                                       : "📁 Keeping backup path, write error might be temporary");
        EXPECT_EQ(f.stored(kPathKey), c.forgotten ? std::nullopt : std::optional(path));

        f.sync.syncLocalStorageToFile();
        f.timer.advance(500ms);
        if (c.forgotten) {
            ASSERT_EQ(f.dialogs.saveCalls.size(), 1u);
            // The store no longer has the path at this point; it comes from the copy
            // BackupLocation made when forgetting it.
            EXPECT_EQ(f.dialogs.saveCalls[0].rememberedPath, path) << "the new location is looked for near the old";
        } else {
            EXPECT_TRUE(f.dialogs.saveCalls.empty());
        }
    }
}

TEST(BackupSync, AfterTheLocationIsChangedTheDialogStartsAtTheOldOne) {
    Fixture f;
    f.store.entries = {{"disclaimer", "true"}, {std::string(kPathKey), "/home/u/Backups/b.json"}};
    // Resetting by hand goes the same way as a failed write: the path leaves the store but is
    // still offered to the dialog.
    f.location.resetSyncLocation();
    f.sync.syncLocalStorageToFile();
    f.timer.advance(500ms);
    ASSERT_EQ(f.dialogs.saveCalls.size(), 1u);
    EXPECT_EQ(f.dialogs.saveCalls[0].rememberedPath, "/home/u/Backups/b.json");
}

TEST(BackupSync, StoreFailuresEndTheSyncOrOnlyLoseThePathForLater) {
    {
        Fixture f;
        f.store.entries = {{"disclaimer", "true"}};
        // The read on the worker fails first, so the sync ends before the path is looked up and no
        // dialog opens.
        f.store.failReads = "disk I/O error";
        f.sync.syncLocalStorageToFile();
        f.timer.advance(500ms);
        EXPECT_EQ(f.console.texts().back(), "Error syncing localStorage to file: disk I/O error");
        EXPECT_TRUE(f.dialogs.saveCalls.empty());
    }
    {
        // The chosen path cannot be remembered: this sync still writes to it, the next one asks again.
        Fixture f;
        f.store.entries = {{"disclaimer", "true"}};
        // Only writes to the path's key fail; reading the store for the backup still works.
        f.store.failWrites[std::string(kPathKey)] = "database is full";
        f.dialogs.saveAnswers.push_back(std::optional<std::string>("/home/u/b.json"));
        f.sync.syncLocalStorageToFile();
        f.timer.advance(500ms);
        EXPECT_EQ(f.count("Failed to save backup file path: database is full"), 1);
        EXPECT_EQ(f.count("✅ localStorage synced to /home/u/b.json"), 1);
        f.sync.syncLocalStorageToFile();
        f.timer.advance(500ms);
        // The path never reached the store, so the second sync finds none and has to ask.
        EXPECT_EQ(f.dialogs.saveCalls.size(), 2u);
    }
}

TEST(BackupSync, ASyncThatIsWritingIsNotCancelledAndTheNextOneWritesTheLatestStore) {
    // Jobs wait here until runAll(), so the first sync stands still before its read while the
    // second request comes in.
    Fixture<testing::ManualBackground> f;
    f.store.entries = {{"disclaimer", "true"}, {std::string(kPathKey), "/home/u/b.json"}};
    f.sync.syncLocalStorageToFile();
    f.timer.advance(500ms);
    // The one held job is the first sync's read; the write is queued only after the completion
    // step has found the path.
    ASSERT_EQ(f.background.heldCount(), 1u) << "the snapshot is read and serialised on the worker";
    EXPECT_EQ(f.count("📦 Data to sync: [\"disclaimer\"]"), 0);

    f.store.entries.emplace_back("timeTracker_invoices", "[1]");
    f.sync.syncLocalStorageToFile();
    f.timer.advance(500ms);
    // The second timer did fire, but a sync was running, so it was only noted.
    EXPECT_EQ(f.count("⏰ Sync timeout executed"), 1) << "the second sync waits for the first";

    // Runs both syncs to their end: the read and write of the first, then those of the second,
    // which end() starts.
    f.background.runAll();
    EXPECT_EQ(f.count("⏰ Sync timeout executed"), 2);
    EXPECT_EQ(f.count("✅ localStorage synced to /home/u/b.json"), 2);
    // The last write wins, and it comes from the second sync, which read the store after the
    // invoice was added.
    EXPECT_EQ(f.files.files["/home/u/b.json"],
              "{\n  \"disclaimer\": \"true\",\n  \"timeTracker_invoices\": \"[1]\"\n}");
}

TEST(BackupSync, NeverTwoSaveDialogsAtOnce) {
    Fixture f;
    // Keeps the dialog unanswered, so the first sync stays at the question while the next two
    // timers fire.
    f.dialogs.holdSaves = true;
    f.store.entries = {{"disclaimer", "true"}};
    f.sync.syncLocalStorageToFile();
    f.timer.advance(500ms);
    f.store.entries.emplace_back("timeTracker_invoices", "[]");
    f.sync.syncLocalStorageToFile();
    f.timer.advance(500ms);
    f.sync.syncLocalStorageToFile();
    f.timer.advance(500ms);
    // Three timers have fired, but the second and third found a sync running and opened nothing.
    ASSERT_EQ(f.dialogs.heldSaves.size(), 1u);

    // The first sync writes the snapshot it took before asking; one further sync follows with the latest.
    auto answer = std::move(f.dialogs.heldSaves.front());
    // Taken off the list before it is answered, so a dialog found there afterwards would be a new
    // one.
    f.dialogs.heldSaves.pop_front();
    answer(std::optional<std::string>("/home/u/b.json"));
    // Two syncs for three requests: both timers that fired during the dialog are covered by one
    // further sync.
    EXPECT_EQ(f.count("⏰ Sync timeout executed"), 2);
    EXPECT_TRUE(f.dialogs.heldSaves.empty()) << "the path is remembered now";
    // The first write held only the disclaimer; the invoices show that the further sync has
    // overwritten it.
    EXPECT_EQ(f.files.files["/home/u/b.json"], "{\n  \"disclaimer\": \"true\",\n  \"timeTracker_invoices\": \"[]\"\n}");
    EXPECT_EQ(f.count("✅ localStorage synced to /home/u/b.json"), 2);
}

}  // namespace
}  // namespace brindle
