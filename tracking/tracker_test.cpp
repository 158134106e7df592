/*
 * Drives TimeTracker on top of an AppModel, with fakes standing in for the store, clock, console,
 * dialogs and backup, and compares what lands in the store as exact JSON text, so field order and
 * list order count too. The tests share one fixture, whose projects and time entries are already
 * loaded into the model, and call open() before working with the tracker, because opening reads
 * the selection and the invoices. A change made through the tracker can then be seen in its own
 * getters, in the stored text and in the count of backup requests. Text put straight into the
 * store is not picked up by itself: new entries need a model load or reload, new invoices another
 * open().
 */
#include "tracking/tracker.hpp"

#include "core/records.hpp"
#include "core/testing/fakes.hpp"
#include "core/testing/memory_store.hpp"
#include "core/testing/nested_json.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace brindle {
namespace {

using testing::FakeClock;
using testing::MemoryStore;
using testing::RecordingBackupScheduler;
using testing::RecordingConsole;
using testing::ScopedTimeZone;

// Milliseconds since the epoch. New ids are built from this number, so it reappears in the
// expected JSON: an entry becomes "1704704400000-0" and a project "1704704400000".
constexpr std::int64_t kSavedAt = 1'704'704'400'000;  // 2024-01-08T09:00Z

// The seed data puts two projects in the same cell, Monday 8 January slot 36, and gives project
// "1" a second entry in slot 40. Tests rely on that overlap to show that an operation on one
// project leaves the other's entry alone.
struct TrackerTest : ::testing::Test {
    // The store has to be filled before model.load(), since the model takes its lists from the
    // store at that point. The tracker is left unopened so that a test can still change the
    // selection or the invoices first.
    TrackerTest() {
        store.set(keys::projects, R"([{"id":"1","name":"Alpha","color":"blue","defaultWorkDescription":"Dev"},)"
                                  R"({"id":"2","name":"Beta","color":"green"}])");
        store.set(keys::timeEntries, R"([{"id":"old-0","projectId":"1","day":"2024-01-08","timeSlot":36},)"
                                     R"({"id":"other-0","projectId":"2","day":"2024-01-08","timeSlot":36},)"
                                     R"({"id":"old-1","projectId":"1","day":"2024-01-08","timeSlot":40}])");
        model.load();
    }

    // Gives std::nullopt when the key is absent, which differs from a key holding an empty string.
    // A failed read has no value to unwrap, so a test that sets failReads must reset it before
    // calling this.
    std::optional<std::string> stored(std::string_view key) { return store.get(key).value(); }

    // Members are built in the order they are declared and destroyed in reverse. The model is
    // constructed from the fakes above it and the tracker from the model, so moving either of them
    // up would hand it objects that do not exist yet.
    ScopedTimeZone zone{"Europe/London"};
    MemoryStore store;
    RecordingBackupScheduler backup;
    RecordingConsole console;
    FakeClock clock{kSavedAt};
    testing::InlineBackground background;
    AppModel model{store, backup, background, console};
    testing::ScriptedDialogs dialogs;
    TimeTracker tracker{model, store, clock, console, dialogs};
};

TEST_F(TrackerTest, OpeningReadsTheStoredSelectionAndWritesItBack) {
    struct Case {
        std::optional<std::string> stored;
        bool readFails;
        std::optional<std::string> selected;
    };
    // Each row is checked twice, against the selection in memory and against the stored key,
    // because open() writes back what it settled on. That is why "" ends as an absent key, and why
    // the row with a failing read ends with "2" gone from the store as well.
    const Case cases[] = {
        {std::nullopt, false, std::nullopt},
        {"", false, std::nullopt},  // an empty value is removed
        {"2", false, "2"},
        {"2", true, std::nullopt},
        {"gone", false, "gone"},  // kept although no project has that id
    };
    for (const auto& c : cases) {
        // The previous row's open() may have left a selection behind. Without this, a row with no
        // stored value would start from the last row's result.
        store.remove(keys::selectedProject);
        if (c.stored) store.set(keys::selectedProject, *c.stored);
        if (c.readFails) store.failReads = "disk error";
        tracker.open();
        // The failure must cover open() alone, because the stored() check below reads through the
        // same store.
        store.failReads.reset();
        EXPECT_EQ(tracker.selectedProject(), c.selected) << c.stored.value_or("(absent)");
        EXPECT_EQ(stored(keys::selectedProject), c.selected) << c.stored.value_or("(absent)");
    }
    // Covers the row with the failing read too: that failure is not reported on the console.
    EXPECT_TRUE(console.lines.empty());
    EXPECT_EQ(backup.requests, 0);  // keeping the selection schedules no backup
}

TEST_F(TrackerTest, SelectionIsStoredRawRemovedWhenClearedAndKeptInMemoryWhenTheStoreFails) {
    tracker.open();
    tracker.onProjectSelect("1");
    // Raw means the bare id: the stored text is the single character 1, with no JSON quotes around
    // it.
    EXPECT_EQ(stored(keys::selectedProject), "1");
    tracker.onProjectSelect(std::nullopt);
    EXPECT_EQ(stored(keys::selectedProject), std::nullopt);

    // The failure is set for this key alone and stays in force until failWrites is cleared.
    store.failWrites[std::string(keys::selectedProject)] = "QuotaExceededError";
    tracker.onProjectSelect("2");
    EXPECT_EQ(tracker.selectedProject(), "2");
    // Comparing the whole list also proves that the earlier select and clear logged nothing and
    // that the failed write was reported once.
    EXPECT_EQ(console.texts(),
              std::vector<std::string>{"Failed to save selected project to localStorage: QuotaExceededError"});
    store.failWrites.clear();
    // One failed write does not switch saving off: the next selection is stored as usual.
    tracker.onProjectSelect("1");
    EXPECT_EQ(stored(keys::selectedProject), "1");
}

// Weeks run from Monday to Sunday. 14 January 2024 is a Sunday, so its week starts on 14 - 6 = 8
// January; at 23:30 local time the next week is only half an hour away, which would expose a wrong
// day or zone. One step forward gives 15 to 21, and two steps back from there give 1 to 7.
TEST_F(TrackerTest, TheCurrentWeekOfASundayBeganSixDaysBefore) {
    clock.set(testing::localMoment(2024, 1, 14, 23, 30));
    tracker.open();
    EXPECT_EQ(tracker.weekView().title, "Week of 1/8 - 14");
    tracker.onWeekNavigate(WeekStep::Next);
    EXPECT_EQ(tracker.weekView().title, "Week of 1/15 - 21");
    tracker.onWeekNavigate(WeekStep::Previous);
    tracker.onWeekNavigate(WeekStep::Previous);
    EXPECT_EQ(tracker.weekView().title, "Week of 1/1 - 7");
    tracker.onGoToCurrentWeek();
    EXPECT_EQ(tracker.weekView().title, "Week of 1/8 - 14");
}

// A cell saved again keeps its entry's id, so an invoice that lists the entry still covers it.
TEST_F(TrackerTest, SavingCellsReplacesTheProjectsEntriesAndAppendsThemInSelectionOrder) {
    tracker.open();
    // Mixes the cases that matter: a free cell, a cell the project already fills (old-0 in slot
    // 36), a cell on another day, and a repeat of the first cell, which must not produce a second
    // entry.
    const std::vector<CellRef> cells = {{"2024-01-08", 37}, {"2024-01-08", 36}, {"2024-01-09", 0}, {"2024-01-08", 37}};
    tracker.onTimeEntriesBulkSet(cells, "1", " Design review ");
    // Untouched entries come first in their old order, then the saved cells in the order they were
    // selected. The id suffix follows the cell's place in the selection: slot 37 gets -0, slot 36
    // is at place 1 but keeps old-0, and 9 January gets -2. The description keeps its outer
    // spaces.
    EXPECT_EQ(
        stored(keys::timeEntries),
        R"([{"id":"other-0","projectId":"2","day":"2024-01-08","timeSlot":36},)"
        R"({"id":"old-1","projectId":"1","day":"2024-01-08","timeSlot":40},)"
        R"({"id":"1704704400000-0","projectId":"1","day":"2024-01-08","timeSlot":37,"description":" Design review "},)"
        R"({"id":"old-0","projectId":"1","day":"2024-01-08","timeSlot":36,"description":" Design review "},)"
        R"({"id":"1704704400000-2","projectId":"1","day":"2024-01-09","timeSlot":0,"description":" Design review "}])");

    // Saving again with an empty description: the same id, no description field at all.
    clock.advance(1000);
    // The clock has moved on by a second, so a newly made id would start with 1704704401000.
    // Seeing the old id below therefore proves that it was reused.
    const std::vector<CellRef> again = {{"2024-01-09", 0}};
    tracker.onTimeEntriesBulkSet(again, "1", "");
    const auto list = parseRecordList(*stored(keys::timeEntries)).value();
    EXPECT_EQ(list.back()->text(), R"({"id":"1704704400000-2","projectId":"1","day":"2024-01-09","timeSlot":0})");
    EXPECT_EQ(list.size(), 5u);
}

TEST_F(TrackerTest, SavingOverAnotherProjectsEntryKeepsItAndTheCellCountsBoth) {
    tracker.open();
    tracker.onProjectSelect("2");
    const std::vector<CellRef> cells = {{"2024-01-08", 40}};
    tracker.onTimeEntriesBulkSet(cells, "2", "");
    const auto view = tracker.weekView();
    // There are four entries by now, but the view lists cells: slot 36 and slot 40 hold two
    // entries each, which makes two filled cells.
    ASSERT_EQ(view.filled.size(), 2u);
    // The first 0 is the day's place in the week, Monday here. The label takes its name from the
    // selected project "2", although old-1 was in the cell first, and the count covers both
    // projects.
    EXPECT_EQ(view.filled[1], (FilledCell{0, 40, "", "Beta - No description (2 projects total)"}));
    EXPECT_NE(stored(keys::timeEntries)->find(R"("id":"old-1")"), std::string::npos);
}

TEST_F(TrackerTest, DeletingSelectedCellsRemovesOnlyTheSelectedProjectsOwnEntries) {
    // A duplicate id in stored data: the other project's entry shares the id of an entry being deleted.
    store.set(keys::timeEntries, R"([{"id":"x","projectId":"1","day":"2024-01-08","timeSlot":36},)"
                                 R"({"id":"x","projectId":"2","day":"2024-01-08","timeSlot":36},)"
                                 R"({"id":"y","projectId":"1","day":"2024-01-08","timeSlot":37}])");
    model.load();
    tracker.open();
    tracker.onProjectSelect("1");
    // Slot 38 is empty, and y in slot 37 is not selected. One cell with an own entry is enough for
    // the call to return true.
    const std::vector<CellRef> cells = {{"2024-01-08", 36}, {"2024-01-08", 38}};
    EXPECT_TRUE(tracker.deleteOwnEntries(cells));
    // The surviving "x" shows that an id alone does not decide what is removed; the entry's
    // project has to match as well.
    EXPECT_EQ(stored(keys::timeEntries), R"([{"id":"x","projectId":"2","day":"2024-01-08","timeSlot":36},)"
                                         R"({"id":"y","projectId":"1","day":"2024-01-08","timeSlot":37}])");
}

TEST_F(TrackerTest, DeletingCellsWithoutOwnEntriesStoresNothing) {
    tracker.open();
    tracker.onProjectSelect("2");
    const auto before = stored(keys::timeEntries);
    const int requests = backup.requests;
    // Slot 40 holds an entry, but it belongs to project "1", and 10 January is empty. Neither
    // gives project "2" anything to delete.
    const std::vector<CellRef> cells = {{"2024-01-08", 40}, {"2024-01-10", 0}};
    EXPECT_FALSE(tracker.deleteOwnEntries(cells));
    EXPECT_EQ(stored(keys::timeEntries), before);
    EXPECT_EQ(backup.requests, requests);
    // With no project selected there are no own entries, so the same call again reports that
    // nothing was removed.
    tracker.onProjectSelect(std::nullopt);
    EXPECT_FALSE(tracker.deleteOwnEntries(cells));
}

// Project "1" has old-0 at 09:00 and old-1 at 10:00 on Monday 8 January. Deleting both cells leaves what an
// invoice that is not "ignored" lists, and the message names the invoice of the first such cell selected.
TEST_F(TrackerTest, DeletingCellsLeavesInvoicedTimeAndNamesTheInvoice) {
    // The number serves as both id and invoiceNumber, and ids is pasted in as JSON text, so it has
    // to be a complete array such as ["old-1"].
    const auto invoice = [](const char* number, const char* status, const char* ids) {
        return std::string(R"({"id":")") + number + R"(","invoiceNumber":")" + number + R"(","status":")" + status +
               R"(","timeEntryIds":)" + ids + "}";
    };
    const std::string onA2 = R"(This time is on invoice A-2. Set that invoice to "ignored" to change it.)";
    const std::string onA3 = R"(This time is on invoice A-3. Set that invoice to "ignored" to change it.)";
    // Project "1" starts each case with two entries, so the length of left also tells whether
    // anything was deleted. An entry is held back as soon as one invoice listing it has a status
    // other than "ignored", whatever that status is: old-0 on the ignored A-1 is still held by the
    // paid A-3. In the last case A-3 comes first in the invoice list, but slot 40 is selected
    // first, so the message names A-2.
    const struct {
        const char* name;
        std::string invoices;
        std::vector<CellRef> cells;
        std::vector<std::string> left;  // project "1"'s entries afterwards
        std::vector<std::string> messages;
    } cases[] = {
        {"no invoice", "[]", {{"2024-01-08", 36}, {"2024-01-08", 40}}, {}, {}},
        {"one cell invoiced",
         "[" + invoice("A-2", "unsent", R"(["old-1"])") + "]",
         {{"2024-01-08", 36}, {"2024-01-08", 40}},
         {"old-1"},
         {onA2}},
        {"only on an ignored invoice",
         "[" + invoice("A-2", "ignored", R"(["old-1"])") + "]",
         {{"2024-01-08", 36}, {"2024-01-08", 40}},
         {},
         {}},
        {"ignored, then billed again",
         "[" + invoice("A-1", "ignored", R"(["old-0"])") + "," + invoice("A-3", "paid", R"(["old-0"])") + "]",
         {{"2024-01-08", 36}, {"2024-01-08", 40}},
         {"old-0"},
         {onA3}},
        {"a status of another version counts",
         "[" + invoice("A-2", "draft", R"(["old-1"])") + "]",
         {{"2024-01-08", 40}},
         {"old-0", "old-1"},
         {onA2}},
        {"two invoices: the first cell selected names its own",
         "[" + invoice("A-3", "sent", R"(["old-0"])") + "," + invoice("A-2", "sent", R"(["old-1"])") + "]",
         {{"2024-01-08", 40}, {"2024-01-08", 36}},
         {"old-0", "old-1"},
         {onA2}},
    };
    // Taken before the loop because the cases delete entries; each one puts this text back first.
    const std::string entries = *stored(keys::timeEntries);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.set(keys::timeEntries, entries);
        store.set(keys::invoices, c.invoices);
        // Both calls are needed after the store was rewritten: load() brings the entries back into
        // the model, and open() takes a fresh snapshot of the invoices.
        model.load();
        tracker.open();
        tracker.onProjectSelect("1");
        dialogs.messages.clear();
        const int requests = backup.requests;
        // Fewer than two entries left means at least one was removed. A partly blocked deletion
        // therefore returns true and still shows its message.
        EXPECT_EQ(tracker.deleteOwnEntries(c.cells), c.left.size() < 2);
        std::vector<std::string> left;
        for (const auto& entry : tracker.entriesOf("1")) left.emplace_back(TimeEntryRecord(*entry.record).id());
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(dialogs.messages, c.messages);
        EXPECT_EQ(backup.requests, requests + (c.left.size() < 2 ? 1 : 0));  // nothing stored when nothing went
    }

    // Saving over invoiced cells keeps their entries' ids, and deleting the project takes its entries with it.
    tracker.onTimeEntriesBulkSet(std::vector<CellRef>{{"2024-01-08", 36}, {"2024-01-08", 40}}, "1", "Review");
    // The invoices of the last case are still in force here, with old-0 on A-3 and old-1 on A-2.
    // Being invoiced blocks deleting a cell but not changing its description.
    EXPECT_EQ(stored(keys::timeEntries),
              R"([{"id":"other-0","projectId":"2","day":"2024-01-08","timeSlot":36},)"
              R"({"id":"old-0","projectId":"1","day":"2024-01-08","timeSlot":36,"description":"Review"},)"
              R"({"id":"old-1","projectId":"1","day":"2024-01-08","timeSlot":40,"description":"Review"}])");
    tracker.onProjectDelete("1");
    EXPECT_TRUE(tracker.entriesOf("1").empty());
}

// Stored data can hold several entries of one project in a cell. Saving the cell keeps the id of the one an
// invoice bills, and leaves any other billed one where it is.
TEST_F(TrackerTest, SavingACellWithSeveralEntriesNeverDropsInvoicedTime) {
    store.set(keys::timeEntries, R"([{"id":"free","projectId":"1","day":"2024-01-08","timeSlot":36},)"
                                 R"({"id":"billed","projectId":"1","day":"2024-01-08","timeSlot":36},)"
                                 R"({"id":"also","projectId":"1","day":"2024-01-08","timeSlot":36},)"
                                 R"({"id":"unbilled","projectId":"1","day":"2024-01-08","timeSlot":36}])");
    // Bills the second and third of the four entries, so the one whose id is kept is not simply
    // the first in the cell.
    store.set(keys::invoices, R"([{"id":"9","invoiceNumber":"A-9","status":"sent","timeEntryIds":["billed","also"]}])");
    model.load();
    tracker.open();
    tracker.onTimeEntriesBulkSet(std::vector<CellRef>{{"2024-01-08", 36}}, "1", "Design");
    // "billed", the first invoiced entry, is rewritten with the new description and moves to the
    // end. "also" stays as it was, without a description, because dropping it would take away time
    // the invoice lists. "free" and "unbilled" are replaced by the save and disappear.
    EXPECT_EQ(stored(keys::timeEntries), R"([{"id":"also","projectId":"1","day":"2024-01-08","timeSlot":36},)"
                                         R"({"id":"billed","projectId":"1","day":"2024-01-08","timeSlot":36,)"
                                         R"("description":"Design"}])");
}

TEST_F(TrackerTest, ProjectsAreAddedWithATimeIdAndUpdatedInPlace) {
    tracker.open();
    EXPECT_EQ(tracker.onProjectAdd("  New  ", "yellow"), "1704704400000");
    // The update merges fields: name is overwritten where it stands, rate is added after the
    // existing fields, and color and defaultWorkDescription survive. The project also keeps its
    // place in the list.
    EXPECT_TRUE(tracker.onProjectUpdate("1", Json{{"rate", 75}, {"name", "Alpha 2"}}));
    const std::string updated =
        R"([{"id":"1","name":"Alpha 2","color":"blue","defaultWorkDescription":"Dev","rate":75},)"
        R"({"id":"2","name":"Beta","color":"green"},)"
        R"({"id":"1704704400000","name":"  New  ","color":"yellow"}])";
    EXPECT_EQ(stored(keys::projects), updated);

    // A field the store could not read back is refused, and nothing changes.
    const auto refused = tracker.onProjectUpdate("2", Json{{"notes", testing::nestedArrays(1500)}});
    // The value is nested 1500 deep against a limit of 1000. The error comes back as the return
    // value, so the caller is the one who has to show it.
    EXPECT_EQ(refused, std::unexpected("cannot store a value nested more than 1000 levels deep"));
    EXPECT_EQ(stored(keys::projects), updated);
    EXPECT_EQ(tracker.projects().size(), 3u);
}

TEST_F(TrackerTest, DeletingAProjectStoresProjectsThenEntriesThenDropsTheSelection) {
    store.set(keys::invoices, R"([{"id":"9","projectId":"1","status":"paid"}])");
    tracker.open();
    tracker.onProjectSelect("1");
    std::vector<std::string> order;
    // Runs at each backup request and works out from the store which write has just happened.
    // While old-0 is still stored only the projects can have been written; once it is gone the
    // entries have been written too. It is set after the project is selected, so only the deletion
    // is recorded.
    backup.onRequest = [&] {
        order.push_back(stored(keys::timeEntries)->find("old-0") == std::string::npos ? "entries" : "projects");
    };
    tracker.onProjectDelete("1");
    // Exactly two requests: dropping the selection, which follows, schedules no backup of its own.
    EXPECT_EQ(order, (std::vector<std::string>{"projects", "entries"}));
    EXPECT_EQ(stored(keys::projects), R"([{"id":"2","name":"Beta","color":"green"}])");
    EXPECT_EQ(stored(keys::timeEntries), R"([{"id":"other-0","projectId":"2","day":"2024-01-08","timeSlot":36}])");
    EXPECT_EQ(tracker.selectedProject(), std::nullopt);
    EXPECT_EQ(stored(keys::selectedProject), std::nullopt);
    // Invoices outlive their project: the one that names project "1" is left exactly as it was.
    EXPECT_EQ(stored(keys::invoices), R"([{"id":"9","projectId":"1","status":"paid"}])");

    tracker.onProjectSelect("2");
    // Deleting any other id must leave the selection alone, even an id that no project has.
    tracker.onProjectDelete("other");
    EXPECT_EQ(tracker.selectedProject(), "2");
}

TEST_F(TrackerTest, HoursCountQuarterHoursWithTwoDecimals) {
    tracker.open();
    // Each entry is worth a quarter of an hour: two entries of project "1" give 0.50, and all
    // three seeded entries give 0.75.
    EXPECT_EQ(tracker.getTotalHours("1"), "0.50");
    EXPECT_EQ(tracker.getTotalHours("3"), "0.00");
    EXPECT_EQ(tracker.totalHours(), "0.75");
    const std::pair<std::size_t, const char*> cases[] = {{0, "0.00"}, {3, "0.75"}, {10, "2.50"}, {400, "100.00"}};
    for (const auto& [count, hours] : cases) {
        std::vector<CellRef> cells;
        for (std::size_t i = 0; i < count; ++i) {
            // A day has 96 quarter-hour slots, so i / 96 picks the day and i % 96 the slot. 400
            // cells fill four days and 16 slots of the fifth, and none repeats, which matters
            // because a repeated cell would be saved once and lower the total. The single-digit
            // day suffix holds for up to 864 cells.
            cells.push_back({"2024-02-0" + std::to_string(1 + i / 96), static_cast<int>(i % 96)});
        }
        tracker.onTimeEntriesBulkSet(cells, "7", "");
        EXPECT_EQ(tracker.getTotalHours("7"), hours) << count;
        tracker.onProjectDelete("7");
    }
    // Entries of a project that no longer exists still count in the total.
    tracker.onProjectDelete("2");
    // Replaces the whole list, so project "1"'s entries no longer count and the one orphaned entry
    // gives 1 * 0.25.
    model.setTimeEntries(parseRecordList(R"([{"id":"a","projectId":"2","day":"2024-01-08","timeSlot":1}])").value());
    EXPECT_EQ(tracker.totalHours(), "0.25");
}

// Each project's entries as the tracker keeps them read exactly as a pass over the whole list picks them out,
// whatever saves, deletions, project deletions, whole-list replacements and restores the list went through. A
// list set out of order keeps its records out of their making order, which removals must cope with too.
TEST_F(TrackerTest, EachProjectsEntriesFollowEveryChangeAsAPassOverTheListFindsThem) {
    tracker.open();
    // The fixed seed repeats the same steps on each run with the same standard library, so the
    // step named in a failure can be reached again.
    std::mt19937 random(20240108);
    const auto below = [&](std::size_t bound) { return static_cast<std::size_t>(random() % bound); };
    const std::vector<std::string> projects = {"1", "2", "3"};
    // Draws one to four cells, possibly with repeats, from a pool of only 18. Saves and deletions
    // therefore often hit cells that are already filled, where the bookkeeping is hardest.
    const auto someCells = [&] {
        std::vector<CellRef> cells(1 + below(4));
        for (auto& cell : cells) cell = {"2024-01-0" + std::to_string(8 + below(3)), 36 + static_cast<int>(below(6))};
        return cells;
    };
    for (int step = 0; step < 400; ++step) {
        // Entry ids come from the clock and the cell's place in the selection. Without a new time
        // for each step, two saves could make the same id.
        clock.advance(1000);
        const std::string& project = projects[below(projects.size())];
        std::string did;
        // Four draws in ten save, two delete cells, and each of the other changes gets one, so the
        // list tends to hold entries for the rarer changes to act on.
        switch (below(10)) {
            case 0:
            case 1:
            case 2:
            case 3:
                did = "save";
                tracker.onTimeEntriesBulkSet(someCells(), project, below(2) == 0 ? "" : "Design");
                break;
            case 4:
            case 5:
                did = "delete cells";
                // deleteOwnEntries acts on the selected project, so the one drawn has to be
                // selected first.
                tracker.onProjectSelect(project);
                tracker.deleteOwnEntries(someCells());
                break;
            case 6:
                did = "delete project";
                tracker.onProjectDelete(project);
                break;
            case 7: {
                did = "list set in another order";
                // A copy of the list whose elements still point to the same records, so only their
                // order changes.
                RecordList shuffled = tracker.timeEntries();
                std::ranges::shuffle(shuffled, random);
                model.setTimeEntries(std::move(shuffled));
                break;
            }
            case 8: {
                did = "list set without some entries";
                RecordList thinned;
                for (const auto& entry : tracker.timeEntries()) {
                    // Drops each entry with a chance of one in four, leaving gaps at arbitrary
                    // places.
                    if (below(4) != 0) thinned.push_back(entry);
                }
                model.setTimeEntries(std::move(thinned));
                break;
            }
            default:
                did = "restore";
                // Sends the current list through its stored text and back, so the contents stay
                // the same while the model's list is rebuilt.
                store.set(keys::timeEntries, listText(tracker.timeEntries()));
                model.reloadAfterRestore();
                break;
        }
        for (const std::string& id : projects) {
            // The reference answer, found the slow way. It holds addresses, so an equal-looking
            // copy of a record would not pass.
            std::vector<const Record*> pass;
            for (const auto& entry : tracker.timeEntries()) {
                if (TimeEntryRecord(*entry).projectId() == id) pass.push_back(entry.get());
            }
            // Compares length, order and record addresses, so entries left over from a replaced
            // list fail here. It asserts rather than expects because each later step builds on
            // this state, and further failures would only hide the first.
            ASSERT_TRUE(std::ranges::equal(tracker.entriesOf(id), pass, {}, &ProjectEntry::record))
                << "step " << step << " (" << did << "), project " << id;
        }
    }
}

TEST_F(TrackerTest, TheInvoiceSnapshotIsReadEachTimeThePageOpens) {
    store.set(keys::invoices, "not json");
    tracker.open();
    // Text that cannot be parsed gives an empty list, and the page still opens.
    EXPECT_TRUE(tracker.invoices().empty());
    store.set(keys::invoices, R"([{"id":"9","status":"sent"}])");
    // The store has changed but the page was not opened again, so the tracker still shows the
    // earlier snapshot.
    EXPECT_TRUE(tracker.invoices().empty());
    tracker.open();
    ASSERT_EQ(tracker.invoices().size(), 1u);
    EXPECT_EQ(tracker.invoices()[0]->text(), R"({"id":"9","status":"sent"})");
}

}  // namespace
}  // namespace brindle
