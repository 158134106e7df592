#include "core/snapshots.hpp"

#include "core/backup_file.hpp"
#include "core/backup_sync.hpp"
#include "core/testing/fakes.hpp"
#include "core/testing/memory_store.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace brindle {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using testing::localMoment;
using testing::ScopedTimeZone;

// The daily snapshots over the real backup file sync, so a snapshot can be held against the backup file
// written for the same change.
struct Daily {
    testing::MemoryStore store;
    testing::RecordingConsole console;
    testing::ScriptedDialogs dialogs;
    testing::MemoryFiles files;
    testing::ManualTimer timer;
    testing::FakeClock clock;
    testing::InlineBackground background;
    testing::MemorySnapshotFolder folder;
    BackupLocation location{store, console};
    BackupSync sync{store, location, dialogs, files, timer, background, console};
    DailySnapshots daily{sync, store, folder, clock, background, console};

    Daily() { store.entries = {{"_brindle_backup_file_path", "/home/u/b.json"}, {"disclaimer", "true"}}; }

    // A change at `ms`, as the models make one: the value stored, then a backup asked for.
    void changeAt(std::int64_t ms, std::string value = "x") {
        clock.set(ms);
        (void)store.set("timeTracker_projects", value);
        daily.syncLocalStorageToFile();
        timer.advance(500ms);
    }
    std::vector<std::string> names() { return *folder.names(); }
};

TEST(DailySnapshots, EachLocalDayGetsOneSnapshotFromItsFirstChangeWhateverTheTimeZone) {
    struct Case {
        const char* zone;
        int year, month, day;  // the day before the one checked
    };
    const Case cases[] = {
        {"UTC", 2026, 6, 1},
        {"Asia/Kolkata", 2026, 6, 1},          // +05:30
        {"Pacific/Chatham", 2026, 6, 1},       // +12:45
        {"America/Los_Angeles", 2026, 6, 1},   // -07:00, the UTC date already the next one at 17:00
        {"America/New_York", 2026, 3, 7},      // summer time starts at 02:00 on the day checked: 23 hours
        {"Europe/London", 2026, 10, 24},       // summer time ends at 02:00 on the day checked: 25 hours
        {"America/Santiago", 2026, 9, 5},      // summer time starts at midnight: the day begins at 01:00
        {"Australia/Lord_Howe", 2026, 10, 3},  // the clock goes on by half an hour at 02:00
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        ScopedTimeZone zone(c.zone);
        Daily d;
        const LocalDate before{std::chrono::year{c.year}, std::chrono::month{static_cast<unsigned>(c.month)},
                               std::chrono::day{static_cast<unsigned>(c.day)}};
        const LocalDate checked = plusDays(before, 1);
        const std::int64_t midnight = startOfDate(checked);

        d.changeAt(midnight - 60'000, "late");  // 23:59 the day before
        d.changeAt(midnight - 1, "last");
        EXPECT_THAT(d.names(), ElementsAre(dayText(before) + ".json"));
        const std::string lateText = d.folder.files.at(dayText(before) + ".json");
        EXPECT_THAT(lateText, HasSubstr("late")) << "the first change of the day is in it, not the later one";

        // Changes right at the local midnight (or the end of the skipped hour) and all through the day,
        // however long the day is: one more snapshot, of the first of them.
        d.changeAt(midnight, "first");
        for (std::int64_t ms = midnight + 1; localDate(ms) == checked; ms += 20 * 60 * 1000) d.changeAt(ms, "later");
        EXPECT_THAT(d.names(), ElementsAre(dayText(before) + ".json", dayText(checked) + ".json"));
        EXPECT_EQ(d.folder.files.at(dayText(before) + ".json"), lateText);
        // The snapshot is the backup file's own text for the same change.
        EXPECT_THAT(d.folder.files.at(dayText(checked) + ".json"), HasSubstr("first"));
        d.changeAt(midnight, "first");
        EXPECT_EQ(d.folder.files.at(dayText(checked) + ".json"), d.files.files.at("/home/u/b.json"));
    }
}

TEST(DailySnapshots, TheFifteenthDayRemovesTheOldestAndLeavesEveryOtherFile) {
    ScopedTimeZone zone("Europe/Berlin");
    Daily d;
    const std::vector<std::string> others = {"before-restore-2025-12-01-093000.json", "2026-1-01.json",
                                             "2025-12-31.json.bak", "notes.txt", "2026-02-30.json"};
    for (const auto& name : others) d.folder.files[name] = "kept";
    const LocalDate first{std::chrono::year{2026}, std::chrono::January, std::chrono::day{1}};

    std::vector<std::string> expected;
    for (int day = 0; day < 14; ++day) {
        d.changeAt(startOfDate(plusDays(first, day)) + 9 * 3600 * 1000);
        expected.push_back(dayText(plusDays(first, day)) + ".json");
    }
    for (const auto& name : expected) EXPECT_TRUE(d.folder.files.contains(name)) << name;

    d.changeAt(startOfDate(plusDays(first, 14)) + 9 * 3600 * 1000);
    EXPECT_FALSE(d.folder.files.contains("2026-01-01.json"));
    EXPECT_TRUE(d.folder.files.contains("2026-01-15.json"));
    EXPECT_EQ(d.folder.files.size(), kDailyKept + others.size());
    for (const auto& name : others) EXPECT_EQ(d.folder.files.at(name), "kept") << name;
}

TEST(DailySnapshots, ASnapshotFromAnEarlierRunIsKeptAndTheWorkIsOffTheMainThread) {
    ScopedTimeZone zone("UTC");
    Daily d;
    testing::ManualBackground worker;
    DailySnapshots daily{d.sync, d.store, d.folder, d.clock, worker, d.console};
    d.clock.set(localMoment(2026, 12, 16, 10));
    d.folder.files["2026-12-16.json"] = "from the run this morning";

    daily.syncLocalStorageToFile();
    daily.syncLocalStorageToFile();  // while the first is on the worker: no second one alongside
    EXPECT_EQ(worker.heldCount(), 1u);
    worker.runAll();
    EXPECT_EQ(d.folder.files.at("2026-12-16.json"), "from the run this morning");

    d.clock.set(localMoment(2026, 12, 17, 0, 5));
    daily.syncLocalStorageToFile();
    EXPECT_FALSE(d.folder.files.contains("2026-12-17.json")) << "written only on the worker";
    worker.runAll();
    EXPECT_TRUE(d.folder.files.contains("2026-12-17.json"));
}

TEST(DailySnapshots, AFailureIsLoggedNeverStopsTheBackupAndIsTriedAgainAfterTheDelay) {
    ScopedTimeZone zone("UTC");
    Daily d;
    d.folder.failure = "cannot create the folder /data/snapshots: Read-only file system";
    const std::int64_t morning = localMoment(2026, 12, 16, 9);
    const auto errors = [&] {
        return std::ranges::count_if(d.console.lines,
                                     [](const auto& line) { return line.first == Console::Level::Error; });
    };

    d.changeAt(morning, "one");
    EXPECT_TRUE(d.folder.files.empty());
    EXPECT_EQ(errors(), 1);
    EXPECT_THAT(d.console.texts(), ::testing::Contains("❌ Failed to write the daily snapshot: cannot create the "
                                                       "folder /data/snapshots: Read-only file system"));
    EXPECT_THAT(d.files.files.at("/home/u/b.json"), HasSubstr("one")) << "the backup file is still written";

    d.changeAt(morning + DailySnapshots::kRetryDelayMs - 1, "two");  // not tried again yet
    EXPECT_EQ(errors(), 1);
    d.changeAt(morning + DailySnapshots::kRetryDelayMs, "three");
    EXPECT_EQ(errors(), 2);

    d.folder.failure.reset();
    d.changeAt(morning + DailySnapshots::kRetryDelayMs + 1, "four");  // the failure is recent: still waits
    EXPECT_TRUE(d.folder.files.empty());
    d.changeAt(localMoment(2026, 12, 17, 0, 1), "next day");  // a new day tries at once
    EXPECT_THAT(d.names(), ElementsAre("2026-12-17.json"));
}

TEST(SnapshotNames, OnlyCanonicalDatesAreDailySnapshotsAndTheNewestIsFound) {
    EXPECT_EQ(dailySnapshotName(LocalDate{std::chrono::year{2026}, std::chrono::March, std::chrono::day{5}}),
              "2026-03-05.json");
    for (const char* name : {"2026-3-05.json", "2026-03-05.json.tmp", "2026-02-29.json",
                             "before-restore-2026-03-05.json", "2026-03-05", " 2026-03-05.json"}) {
        EXPECT_FALSE(dailySnapshotDate(name)) << name;
    }
    const auto newest = newestDailySnapshot(
        {"2026-12-01.json", "before-restore-2026-12-20-101010.json", "2026-12-03.json", "2027-01-01.txt"});
    ASSERT_TRUE(newest);
    EXPECT_EQ(dayText(*newest), "2026-12-03");
    EXPECT_FALSE(newestDailySnapshot({"before-restore-2026-12-20-101010.json"}));
}

TEST(SafetyCopy, IsTheBackupTextUnderANameOfItsOwnEvenWithinOneSecond) {
    ScopedTimeZone zone("Asia/Tokyo");
    testing::MemorySnapshotFolder folder;
    const KeyValueStore::Entries entries = {{"_brindle_backup_file_path", "/b.json"}, {"disclaimer", "true"}};
    const auto now = localMoment(2026, 12, 16, 20, 30);
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) paths.push_back(*writeSafetyCopy(folder, entries, now + 999 * (i > 0)));
    EXPECT_THAT(paths, ElementsAreArray({"/data/snapshots/before-restore-2026-12-16-203000.json",
                                         "/data/snapshots/before-restore-2026-12-16-203000-2.json",
                                         "/data/snapshots/before-restore-2026-12-16-203000-3.json"}));
    EXPECT_EQ(folder.files.at("before-restore-2026-12-16-203000.json"), backupFileText({{"disclaimer", "true"}}));

    folder.failure = "No space left on device (os error 28)";
    EXPECT_EQ(writeSafetyCopy(folder, entries, now).error(), "No space left on device (os error 28)");
}

}  // namespace
}  // namespace brindle
