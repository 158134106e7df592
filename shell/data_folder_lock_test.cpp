#include "shell/data_folder_lock.hpp"

#include "core/testing/temp_folder.hpp"
#include "shell/testing/child_process.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

namespace brindle {
namespace {

using testing::TempFolder;

const std::string alreadyRunning = "Brindle Zevuvid Udevova is already running with this data folder.";

// What acquiring the lock on `folder` gives: "locked" or the refusal's text.
std::string outcome(const std::string& folder) {
    auto lock = DataFolderLock::acquire(folder);
    return lock ? "locked" : lock.error();
}

TEST(DataFolderLock, OneHolderRefusesEveryOtherUntilItReleases) {
    const TempFolder root;
    const std::string data = root / "share/com.brindle.udevova";
    auto first = DataFolderLock::acquire(data);  // creates the folder with its parents
    ASSERT_TRUE(first.has_value()) << first.error();
    EXPECT_TRUE(std::filesystem::is_regular_file(data + "/" + DataFolderLock::fileName));

    EXPECT_EQ(outcome(data), alreadyRunning) << "a second lock in this process";
    EXPECT_EQ(testing::linesFromChild([] { return true; }, [&] { return std::vector{outcome(data)}; }),
              std::vector{alreadyRunning})
        << "a lock in another process";
    EXPECT_EQ(outcome(root / "another-home/com.brindle.udevova"), "locked") << "another data folder is free";

    first->reset();
    EXPECT_EQ(outcome(data), "locked");
}

TEST(DataFolderLock, ProgramsStartedWhileHeldDoNotKeepTheFolderLocked) {
    const TempFolder root;
    auto lock = DataFolderLock::acquire(root.path());
    ASSERT_TRUE(lock.has_value()) << lock.error();
    // A program started with no care for open files inherits every descriptor that stays open on exec.
    pid_t child = 0;
    char sleep[] = "sleep";
    char seconds[] = "30";
    char* arguments[] = {sleep, seconds, nullptr};
    ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, arguments, environ), 0);
    lock->reset();
    EXPECT_EQ(outcome(root.path()), "locked") << "the child still holds the lock after this process let it go";
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

// root/
//   real/                    a folder the links point to
//   linked -> real           a data folder that is a link
//   own/instance.lock -> elsewhere.lock
TEST(DataFolderLock, ALinkedFolderSharesItsTargetsLockAndALinkedLockFileIsRefused) {
    const TempFolder root;
    root.folder("real");
    root.link("linked", root / "real");
    root.folder("own");
    root.link("own/instance.lock", root / "elsewhere.lock");

    auto throughLink = DataFolderLock::acquire(root / "linked");
    ASSERT_TRUE(throughLink.has_value()) << throughLink.error();
    EXPECT_EQ(outcome(root / "real"), alreadyRunning) << "the same folder by its own path";
    EXPECT_EQ(outcome(root / "own"),
              "cannot lock the data folder " + (root / "own") + ": its lock file is a symbolic link");
    EXPECT_FALSE(std::filesystem::exists(root / "elsewhere.lock")) << "a lock file was made where a link points";
}

}  // namespace
}  // namespace brindle
