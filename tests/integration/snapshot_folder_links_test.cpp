/*
 * Checks what the daily snapshot and a backup restore do when data/snapshots is a real folder, a
 * symbolic link or a regular file, using a real SQLite store in a temporary folder. Each test has
 * the tree built first, then the services over it, then changes the store and asks for the sync
 * that writes the day's snapshot. The refusal cases compare a listing of the whole tree before and
 * after, while the normal case looks at which snapshots are left. Both end with a restore, which
 * has to put a safety copy in the same folder first.
 */
#include "core/backup_restore.hpp"

#include "core/snapshots.hpp"
#include "core/sqlite_store.hpp"
#include "core/testing/fakes.hpp"
#include "core/testing/temp_folder.hpp"
#include "shell/file_service.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

namespace brindle {
namespace {

using ::testing::Contains;
using ::testing::ElementsAreArray;
using testing::TempFolder;

// Every entry below `root` but the store's own files: a file's bytes, a link's target, "folder".
std::map<std::string, std::string> treeOf(const TempFolder& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path())) {
        const std::string name = std::filesystem::relative(entry.path(), root.path()).string();
        // The prefix also covers the side files SQLite can keep beside the database, such as
        // store.sqlite-wal, whose bytes change with ordinary writes.
        if (name.starts_with("data/store.sqlite")) continue;
        // The link test comes first because is_directory follows links: a link to outside/ would
        // otherwise be recorded as "folder" and its target lost. The iterator itself does not
        // descend into linked folders.
        if (entry.is_symlink()) {
            tree[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            tree[name] = "folder";
        } else {
            tree[name] = testing::contentOf(entry.path().string());
        }
    }
    return tree;
}

// The 20 daily snapshots of 2020-01-01 ... 2020-01-20, each holding its own name, in `folder`.
std::vector<std::string> twentyDays(const TempFolder& root, const std::string& folder) {
    std::vector<std::string> names;
    for (int day = 1; day <= 20; ++day) {
        // Days are padded to two digits, so day 7 gives 2020-01-07.json and sorting by name is
        // sorting by date.
        names.push_back("2020-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + ".json");
        root.file(folder + "/" + names.back(), "kept " + names.back());
    }
    return names;
}

// <root>/
//   data/      store.sqlite (a project, the disclaimer flag)   snapshots: what the case makes
//   outside/   2020-01-01.json ... 2020-01-20.json            a folder a link may lead to
//   good.json  a backup that would restore cleanly
struct Tree {
    explicit Tree(const std::function<void(const TempFolder&)>& makeSnapshots) {
        root.folder("data");
        twentyDays(root, "outside");
        root.file("good.json", R"({"disclaimer":"restored"})");
        // Runs last, so a link made here can point at an outside/ that is already filled.
        makeSnapshots(root);
    }
    TempFolder root;
};

// The snapshots and a restore over the real store and files, built as the application builds them once
// the tree is there.
struct Fixture : Tree {
    using Tree::Tree;

    // The tree comes from the base class, so data/ exists before the store is opened in it. The
    // members below hold on to the store and to each other, so their order matters.
    std::unique_ptr<SqliteStore> store = [this] {
        auto opened = *SqliteStore::open(root / "data/store.sqlite");
        opened->setList("timeTracker_projects", {makeRecord(Json{{"id", "1"}, {"name", "Old"}})});
        (void)opened->set("disclaimer", "true");
        return opened;
    }();
    DataFolder data{root / "data"};
    DiskSnapshotFolder snapshots{data};
    PathScope scope{ScopeFolders{.home = root.path(), .documents = {}, .downloads = {}}};
    FileService files{scope};
    testing::RecordingConsole console;
    testing::RecordingEvents events;
    testing::ScriptedDialogs dialogs;
    testing::InlineBackground background;
    // One day after the newest of the twenty files, so the first change is due a snapshot of its
    // own.
    testing::FakeClock clock{testing::localMoment(2020, 1, 21, 9)};
    BackupLocation location{*store, console};
    testing::RecordingBackupScheduler next;
    DailySnapshots daily{next, *store, snapshots, clock, background, console};
    BackupRestore restore{*store, location, dialogs, files, snapshots, clock, background, console, events};

    KeyValueStore::Entries contents() { return *store->snapshotReader()(); }
    RestoreOutcome restoreGood() {
        dialogs.openAnswers.push_back(root / "good.json");
        std::optional<RestoreOutcome> outcome;
        restore.restoreFromBackupFile([&](RestoreOutcome result) { outcome = std::move(result); });
        // Read straight after the call, so the callback must have run by then; work handed to a
        // real background thread would leave this empty.
        return *outcome;
    }
};

TEST(SnapshotFolderLinks, ALinkOrAFileInPlaceOfTheFolderIsRefusedAndNothingOutsideTheDataFolderChanges) {
    const testing::ScopedTimeZone zone("UTC");
    struct Case {
        const char* what;
        std::function<void(const TempFolder&)> snapshots;
        std::string_view reason;
    };
    // A followed link would show in the tree: the first leads to twenty dated files, enough for
    // old ones to be removed, and the second to a path that does not exist.
    const Case cases[] = {
        {"a link to another folder", [](const TempFolder& root) { root.link("data/snapshots", root / "outside"); },
         "Is a symbolic link, not a folder"},
        {"a link that leads nowhere",
         [](const TempFolder& root) { root.link("data/snapshots", root / "outside/later"); },
         "Is a symbolic link, not a folder"},
        {"a regular file", [](const TempFolder& root) { root.file("data/snapshots", "not a folder"); },
         "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(c.snapshots);
        const auto before = treeOf(f.root);
        const std::string refusal =
            "cannot list the folder " + (f.root / "data/snapshots") + ": " + std::string(c.reason);

        // The day's first change: no snapshot, no old one removed, but the change is kept and backed up.
        (void)f.store->set("disclaimer", "false");
        f.daily.syncLocalStorageToFile();
        EXPECT_EQ(f.next.requests, 1);
        EXPECT_EQ(*f.store->get("disclaimer"), "false");
        EXPECT_THAT(f.console.texts(), Contains("❌ Failed to write the daily snapshot: " + refusal));
        EXPECT_EQ(treeOf(f.root), before);

        // Without its safety copy a restore replaces nothing.
        const auto stored = f.contents();
        // The store now holds "false" and good.json holds "restored", so equal contents afterwards
        // show that nothing was replaced.
        const auto outcome = f.restoreGood();
        ASSERT_FALSE(outcome);
        EXPECT_EQ(restoreFailureMessage(outcome.error()),
                  "Failed to restore backup: " + std::string(kNoSafetyCopy) + refusal);
        EXPECT_EQ(f.contents(), stored);
        EXPECT_EQ(treeOf(f.root), before);
    }
}

TEST(SnapshotFolderLinks, InTheirOwnFolderTheDayIsWrittenAndTheOldestBeyondFourteenAreRemoved) {
    const testing::ScopedTimeZone zone("UTC");
    std::vector<std::string> days;
    // The lambda fills days while the fixture is being built, so days has to be declared before
    // it.
    Fixture f([&](const TempFolder& root) { days = twentyDays(root, "data/snapshots"); });
    (void)f.store->set("disclaimer", "false");
    f.daily.syncLocalStorageToFile();

    days.push_back("2020-01-21.json");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(f.root / "data/snapshots")) {
        left.push_back(entry.path().filename().string());
    }
    std::ranges::sort(left);
    // Twenty-one names with fourteen kept leaves 2020-01-08 to 2020-01-21. The sort is needed
    // because directory order is unspecified.
    EXPECT_THAT(left, ElementsAreArray(days.end() - kDailyKept, days.end()));
    EXPECT_THAT(testing::contentOf(f.root / "data/snapshots/2020-01-21.json"), ::testing::HasSubstr("false"));
    EXPECT_EQ(testing::contentOf(f.root / "data/snapshots/2020-01-20.json"), "kept 2020-01-20.json");
    // Comes after the listing, since the safety copy would add a file to the folder.
    EXPECT_TRUE(f.restoreGood());
}

}  // namespace
}  // namespace brindle
