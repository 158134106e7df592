/*
 * Calls the backup and snapshot methods by name through a real method table, with fakes for the
 * store, dialogs, files, clock and desktop. Each fixture registers its methods in its constructor,
 * and the tests compare the JSON answers and the message boxes shown. The restore tests run the
 * real BackupRestore, so they also cover the safety copy and the replaced store.
 */
#include "core/backup_methods.hpp"

#include "core/calendar.hpp"
#include "core/testing/fakes.hpp"
#include "core/testing/memory_store.hpp"
#include "core/testing/method_call.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace brindle {
namespace {

using ::testing::ElementsAre;

constexpr std::string_view kPathKey = "_brindle_backup_file_path";

// The members are initialised in the order they are declared, so location and restore must stay
// below the fakes they refer to. The constructor body runs after all of them, when the method
// table is ready to be filled.
struct BackupMethodsTest : ::testing::Test {
    BackupMethodsTest() { addBackupMethods(methods, location, restore, dialogs); }

    Json call(std::string_view method) {
        const auto reply = testing::callMethod(methods, method);
        // A method that answers with an error is reported here, and the null value returned lets
        // the test go on to its own comparison.
        if (!reply) ADD_FAILURE() << method << ": " << reply.error();
        return reply.value_or(Json());
    }

    testing::MemoryStore store;
    testing::RecordingConsole console;
    testing::RecordingEvents events;
    testing::ScriptedDialogs dialogs;
    testing::MemoryFiles files;
    testing::InlineBackground background;
    BackupLocation location{store, console};
    testing::MemorySnapshotFolder snapshots;
    testing::FakeClock clock;
    BackupRestore restore{store, location, dialogs, files, snapshots, clock, background, console, events};
    MethodTable methods;
};

TEST_F(BackupMethodsTest, ChangingTheLocationForgetsThePathAndSaysSo) {
    // The prepared entry makes the first answer a path, so the null after the change can only come
    // from the reset.
    store.entries = {{std::string(kPathKey), "/home/u/b.json"}};
    EXPECT_EQ(call("backup.savedPath"), Json::parse(R"({"path":"/home/u/b.json"})"));
    EXPECT_EQ(call("backup.changeLocation"), Json::object());
    EXPECT_EQ(call("backup.savedPath"), Json::parse(R"({"path":null})"));
    EXPECT_THAT(dialogs.messages, ElementsAre("Storage location reset. The next time data is saved, you'll be "
                                              "prompted to choose a new backup location."));
}

TEST_F(BackupMethodsTest, ARestoreAnswersItsOutcomeAndShowsAFailureInAMessageBox) {
    // A JSON object counts as a backup; the list in the next file is valid JSON but holds no
    // backup entries.
    files.files["/home/u/ok.json"] = R"({"disclaimer":"true"})";
    files.files["/home/u/list.json"] = "[]";
    // Queues one dialog answer for each of the four restores below. The empty text becomes an
    // empty optional, which stands for a cancelled dialog, and gone.json is never created, so
    // reading it fails.
    for (auto path : {"/home/u/list.json", "/home/u/gone.json", "", "/home/u/ok.json"}) {
        dialogs.openAnswers.push_back(*path ? std::optional<std::string>(path) : std::nullopt);
    }
    EXPECT_EQ(call("backup.restore")["outcome"], "failed");
    EXPECT_EQ(call("backup.restore")["outcome"], "failed");
    EXPECT_EQ(call("backup.restore")["outcome"], "cancelled");
    EXPECT_EQ(call("backup.restore")["outcome"], "restored");
    // Four restores give three messages, because the cancelled one shows none. The missing file's
    // own error text is replaced by "Unknown error", as it comes from the file service.
    EXPECT_THAT(dialogs.messages,
                ElementsAre("Failed to restore backup: The selected file does not contain valid backup data",
                            "Failed to restore backup: Unknown error",
                            "Backup restored. The data as it was before the restore has been saved as "
                            "/data/snapshots/before-restore-" +
                                localStampText(clock.nowMs()) + ".json; restore that file to go back to it."));
    // The value comes from ok.json, which shows that the last restore really replaced the store.
    EXPECT_EQ(*store.get("disclaimer"), "true");
}

TEST_F(BackupMethodsTest, AFailedSafetyCopyIsShownWithItsReasonAndNothingIsRestored) {
    // The store and the file disagree on this value, so the final check can tell whether the
    // restore touched the store.
    store.entries = {{"disclaimer", "false"}};
    files.files["/home/u/ok.json"] = R"({"disclaimer":"true"})";
    dialogs.openAnswers.push_back(std::optional<std::string>("/home/u/ok.json"));
    // Makes writing the safety copy fail, after the chosen file has been read and accepted. The
    // reason is expected word for word in the message, since this failure is not marked as coming
    // from a service.
    snapshots.failure = "cannot create the folder /data/snapshots: No space left on device";
    EXPECT_EQ(call("backup.restore")["outcome"], "failed");
    EXPECT_THAT(dialogs.messages,
                ElementsAre("Failed to restore backup: The current data could not be saved as a safety copy, so "
                            "nothing was replaced: cannot create the folder /data/snapshots: No space left on device"));
    EXPECT_EQ(*store.get("disclaimer"), "false");
}

// Needs neither store nor restore, since the snapshot methods work on the folder, the desktop and
// the dialogs alone.
struct SnapshotMethodsTest : ::testing::Test {
    SnapshotMethodsTest() { addSnapshotMethods(methods, folder, desktop, dialogs, background); }

    Json call(std::string_view method) {
        const auto reply = testing::callMethod(methods, method);
        if (!reply) ADD_FAILURE() << method << ": " << reply.error();
        return reply.value_or(Json());
    }

    testing::MemorySnapshotFolder folder;
    testing::RecordingDesktop desktop;
    testing::ScriptedDialogs dialogs;
    testing::InlineBackground background;
    MethodTable methods;
};

TEST_F(SnapshotMethodsTest, InfoNamesTheFolderAndTheNewestDailySnapshotOnly) {
    // An empty folder is still named in the answer, with null as its newest snapshot.
    EXPECT_EQ(call("snapshots.info"), Json::parse(R"({"folder":"/data/snapshots","newest":null})"));
    // Two of the four names are daily snapshots. The safety copy of 2026-12-09 and the .txt file
    // of 2026-12-31 carry later dates but must not count, so 2026-12-02 is the expected answer.
    for (auto name :
         {"2026-11-30.json", "2026-12-02.json", "before-restore-2026-12-09-101010.json", "2026-12-31.txt"}) {
        folder.files[name] = "{}";
    }
    EXPECT_EQ(call("snapshots.info"), Json::parse(R"({"folder":"/data/snapshots","newest":"2026-12-02"})"));
}

TEST_F(SnapshotMethodsTest, OpeningTheFolderGoesToTheDesktopAndAFailureIsShown) {
    EXPECT_EQ(call("snapshots.openFolder"), Json::parse(R"({"opened":true})"));
    EXPECT_THAT(desktop.opened, ElementsAre("/data/snapshots"));
    // Set after the first call, so one test covers both answers.
    desktop.failure = "No application is registered as handling this file";
    EXPECT_EQ(call("snapshots.openFolder"), Json::parse(R"({"opened":false})"));
    EXPECT_THAT(dialogs.messages, ElementsAre("Could not open the snapshots folder /data/snapshots: No application "
                                              "is registered as handling this file"));
}

}  // namespace
}  // namespace brindle
