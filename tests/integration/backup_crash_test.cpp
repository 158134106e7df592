// A process killed while it writes a large backup leaves the file with either its old or its new content.

#include "core/backup_file.hpp"
#include "core/backup_sync.hpp"
#include "core/sqlite_store.hpp"
#include "core/testing/fakes.hpp"
#include "shell/file_service.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace brindle {
namespace {

using namespace std::chrono_literals;

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The child: one sync of the store to its remembered path, then exit.
[[noreturn]] void syncAndExit(const std::filesystem::path& folder) {
    // The child opens a connection of its own, because an SQLite connection must not be carried
    // across a fork.
    auto store = SqliteStore::open(folder / "store.sqlite");
    if (!store) ::_exit(2);
    PathScope scope(ScopeFolders{.home = folder.string(), .documents = {}, .downloads = {}});
    FileService files(scope);
    testing::RecordingConsole console;
    testing::ScriptedDialogs dialogs;
    testing::ManualTimer timer;
    testing::InlineBackground background;
    BackupLocation location(**store, console);
    BackupSync sync(**store, location, dialogs, files, timer, background, console);
    // The exit status is taken from the last console line right after advance returns, so the
    // whole sync has to be over by then.
    sync.syncLocalStorageToFile(0ms);
    timer.advance(0ms);
    ::_exit(console.texts().back().starts_with("✅ localStorage synced") ? 0 : 1);
}

TEST(BackupCrash, AKilledWriteLeavesTheOldOrTheNewFile) {
    const auto folder = std::filesystem::temp_directory_path() / ("backup_crash_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto backup = folder / "backup.json";

    // The store holds about 5 MB of backup text; the file starts with a small older backup.
    RecordList entries;
    // The quotes in the descriptions have to be escaped in the backup, so the comparison covers
    // escaping too.
    for (int i = 0; i < 30'000; ++i) {
        entries.push_back(
            makeRecord(Json{{"id", "1704700800000-" + std::to_string(i)},
                            {"projectId", "1"},
                            {"day", "2024-01-08"},
                            {"timeSlot", i % 96},
                            {"description", "Writing the \"quarterly\" report, part " + std::to_string(i)}}));
    }
    std::string newText;
    {
        // This block closes the parent's store before the first fork. The expected text is built
        // from the same stored data the child will read.
        auto store = *SqliteStore::open(folder / "store.sqlite");
        ASSERT_TRUE(store->setList("timeTracker_timeEntries", entries));
        ASSERT_TRUE(store->set("_brindle_backup_file_path", backup.string()));
        newText = backupFileText(backupSnapshot(*store->snapshotReader()()));
    }
    const std::string oldText = "{\n  \"disclaimer\": \"true\"\n}";
    // A short write would leave too little time for a kill to land inside it.
    ASSERT_GT(newText.size(), 4'000'000u);

    // Puts the old text back, forks a syncing child, kills it after the given delay if there is
    // one, and returns its wait status. Without the reset, a run after a finished sync would start
    // from the new content and show nothing.
    const auto runChild = [&](std::optional<std::chrono::microseconds> killAfter) {
        std::ofstream(backup, std::ios::binary | std::ios::trunc) << oldText;
        const pid_t child = ::fork();
        if (child == 0) syncAndExit(folder);
        if (killAfter) {
            std::this_thread::sleep_for(*killAfter);
            ::kill(child, SIGKILL);
        }
        // Waiting makes sure the writer is gone before the file is read. Until then the child's
        // pid stays taken, so a kill that comes after its exit hits no other process.
        int status = 0;
        ::waitpid(child, &status, 0);
        return status;
    };

    // One whole run shows how long a sync takes; the kills then fall anywhere in it or just after.
    const auto started = std::chrono::steady_clock::now();
    const int status = runChild(std::nullopt);
    const auto whole =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // This proves that newText is byte for byte what a sync writes, which the comparisons after
    // the kills depend on.
    ASSERT_EQ(readAll(backup), newText);

    std::mt19937 random(7);
    // The range reaches half a run past the end: for a sync of 200 ms the delays run from 0 to 300
    // ms, so about a third come later than the measured time.
    std::uniform_int_distribution<std::int64_t> moment(0, whole.count() * 3 / 2);
    int sawOld = 0;
    int sawNew = 0;
    for (int run = 0; run < 40; ++run) {
        runChild(std::chrono::microseconds(moment(random)));
        const auto text = readAll(backup);
        // An empty or partly written file equals neither text and fails here with its size.
        ASSERT_TRUE(text == oldText || text == newText) << "run " << run << ": " << text.size() << " bytes";
        (text == oldText ? sawOld : sawNew)++;
    }
    std::cout << "killed 40 syncs of " << whole.count() / 1000 << " ms: " << sawOld << " left the old file, " << sawNew
              << " the new one\n";
    // At least one old file shows that some kill came early enough to matter. The count of new
    // files is only printed.
    EXPECT_GT(sawOld, 0) << "no kill fell before the rename";
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace brindle
