/*
 * Checks what the week calendar shows and that the entry index stays right as its list changes.
 * The fixture fixes a zone, a week and two projects; its view helper indexes the given entries and
 * builds the week from them, so a test reads as entries in, cells out. The index tests compare an
 * index that went through a change with one built from the resulting list, which covers both the
 * step-by-step path and the rebuild. A last test looks at the JSON form.
 */
#include "tracking/week_view.hpp"

#include "core/testing/fakes.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace brindle {
namespace {

using testing::ScopedTimeZone;

// Each call makes new records, so lists that should share entries must copy the record pointers
// from one list rather than call this twice.
RecordList records(std::initializer_list<Json> values) {
    RecordList list;
    for (const auto& value : values) list.push_back(makeRecord(value));
    return list;
}

Json entry(std::string_view id, std::string_view project, std::string_view day, Json slot,
           std::optional<std::string_view> description = std::nullopt) {
    Json value = {{"id", id}, {"projectId", project}, {"day", day}, {"timeSlot", std::move(slot)}};
    // Without a description the key is left out altogether, which differs in the stored data from
    // an empty text.
    if (description) value["description"] = *description;
    return value;
}

class WeekViewTest : public ::testing::Test {
protected:
    // Monday 8 January 2024 in a zone west of UTC, so a UTC date would be a day off in the evening.
    ScopedTimeZone zone{"America/New_York"};
    // Relies on zone being declared above it: members are initialised in order, and the local zone
    // must be set before this moment is computed. 21:00 on the 10th in New York is already 02:00
    // on the 11th in UTC.
    std::int64_t week = startOfWeek(testing::localMoment(2024, 1, 10, 21));
    RecordList projects = records({
        {{"id", "1"}, {"name", "Alpha"}, {"color", "blue"}, {"defaultWorkDescription", "Default work"}},
        {{"id", "2"}, {"name", "Beta"}, {"color", "magenta"}},
    });

    WeekView view(std::initializer_list<Json> entries, std::optional<std::string> selected) {
        EntryIndex index;
        // The list is a temporary, but the index keeps its own copy, so the records remain valid
        // while the view is built. The view holds its own strings and can be returned after the
        // index is gone.
        index.sync(records(entries));
        return buildWeekView(week, projects, index, selected);
    }
};

TEST_F(WeekViewTest, WithoutASelectedProjectEveryCellIsUnavailable) {
    // The entry lies inside the week, yet fills no cell, since no project is selected.
    const auto shown = view({entry("a", "1", "2024-01-08", 36, "Design")}, std::nullopt);
    EXPECT_EQ(shown.title, "Week of 1/8 - 14");
    EXPECT_EQ(shown.days[0], "2024-01-08");
    EXPECT_EQ(shown.days[6], "2024-01-14");
    EXPECT_EQ(shown.labels[6], "Sun 1/14");
    EXPECT_EQ(shown.projectText, "Select Project");
    EXPECT_EQ(shown.projectColor, std::nullopt);
    EXPECT_EQ(shown.emptyLook, EmptyLook::Unavailable);
    EXPECT_EQ(shown.emptyTooltip, "Select a project first");
    EXPECT_TRUE(shown.filled.empty());
}

TEST_F(WeekViewTest, FillsTheSelectedProjectsCellsWithDescriptionsAndCounts) {
    const auto shown = view(
        {
            entry("a", "1", "2024-01-08", 36, "Design"),
            entry("b", "2", "2024-01-08", 36, "Other"),     // same cell, other project: counted
            entry("c", "2", "2024-01-08", 37, "Other"),     // only another project: looks available
            entry("d", "1", "2024-01-14", 95),              // no description: the project's default
            entry("e", "1", "2024-01-15", 0, "Next week"),  // outside the week
            entry("f", "1", "2024-01-10", 40, ""),          // empty text counts as none
        },
        "1");
    EXPECT_EQ(shown.projectText, "Alpha");
    EXPECT_EQ(shown.projectColor, "blue");
    EXPECT_EQ(shown.emptyLook, EmptyLook::Available);
    EXPECT_EQ(shown.emptyTooltip, "Drag to select range");
    EXPECT_EQ(shown.dialogDescription, "Default work");
    EXPECT_EQ(shown.dialogHint, "Leave empty to use project default: \"Default work\"");
    // The order is by column and slot, not by list: the entry of the 10th comes before that of the
    // 14th, though it was added later. Slot 36 on Monday counts both projects, and slot 37 is
    // missing because only the other project has an entry there.
    const std::vector<FilledCell> expected = {
        {0, 36, "Design", "Alpha - Design (2 projects total)"},
        {2, 40, "Default work", "Alpha - Default work"},
        {6, 95, "Default work", "Alpha - Default work"},
    };
    EXPECT_EQ(shown.filled, expected);
}

TEST_F(WeekViewTest, ProjectWithoutDefaultShowsNoDescription) {
    // The later entry has a description, but the cell belongs to the first, which has none. With
    // no default either, the cell text stays empty and only the tooltip says so.
    const auto shown = view({entry("a", "2", "2024-01-09", 4), entry("b", "2", "2024-01-09", 4, "Later")}, "2");
    // The first entry of the project in a cell is its own; the count takes every entry there.
    const std::vector<FilledCell> expected = {{1, 4, "", "Beta - No description (2 projects total)"}};
    EXPECT_EQ(shown.filled, expected);
    EXPECT_EQ(shown.projectColor, std::nullopt);  // "magenta" is not a palette name
    EXPECT_EQ(shown.dialogDescription, "");
    EXPECT_EQ(shown.dialogHint, "Leave empty to use project default: \"No default set\"");
}

TEST_F(WeekViewTest, ASelectionThatNamesNoProjectReadsTimeAndFillsNothing) {
    // The entry carries the same unknown id, so this shows that matching ids are not enough: the
    // project itself must exist.
    const auto shown = view({entry("a", "9", "2024-01-08", 36, "Orphan")}, "9");
    EXPECT_EQ(shown.projectText, "Time");
    EXPECT_EQ(shown.projectColor, std::nullopt);
    // Available even so, because the look depends on whether something is selected, not on whether
    // it was found.
    EXPECT_EQ(shown.emptyLook, EmptyLook::Available);
    EXPECT_TRUE(shown.filled.empty());
    EXPECT_EQ(shown.dialogHint, "Leave empty to use project default: \"No default set\"");
}

TEST_F(WeekViewTest, BadStoredEntriesAreSkippedAndTheRestShows) {
    const auto shown = view(
        {
            entry("a", "1", "2024-01-08", -1, "below"),
            entry("b", "1", "2024-01-08", 96, "above"),
            entry("c", "1", "2024-01-08", 36.5, "fraction"),
            entry("d", "1", "2024-01-08", "36", "text slot"),
            entry("e", "1", "2024-1-8", 36, "not a Day"),
            {{"id", "f"}, {"projectId", "1"}, {"timeSlot", 36}},     // no day
            {{"id", "g"}, {"day", "2024-01-08"}, {"timeSlot", 36}},  // no project: still counted
            Json(42),
            Json(nullptr),
            entry("h", "1", "2024-01-08", 36.0, "kept"),
        },
        "1");
    // The count of 2 is made up of the entry without a project and the kept one. The former cannot
    // own the cell, as its project does not match, and 36.0 passes as a whole number where 36.5
    // does not.
    const std::vector<FilledCell> expected = {{0, 36, "kept", "Alpha - kept (2 projects total)"}};
    EXPECT_EQ(shown.filled, expected);
}

TEST(CellText, CutsAfterTwentyCharacters) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"exactly twenty chars", "exactly twenty chars"},
        {"twenty-one characters", "twenty-one character..."},
        {"ééééééééééééééééééééé", "éééééééééééééééééééé..."},  // counted as characters, not bytes
        {"日本語の説明", "日本語の説明"},
    };
    // Twenty characters come back unchanged; the twenty-first is what brings the dots.
    for (const auto& [description, shown] : cases) EXPECT_EQ(cellText(description), shown) << description;
}

// `seen` answers every day and project of the fixtures below as `list` indexed afresh does.
void expectLikeFresh(const EntryIndex& seen, const RecordList& list, const std::string& what) {
    EntryIndex fresh;
    fresh.sync(list);
    // The empty day is asked for as well, because one of the fixture records has no day.
    for (const char* day : {"2024-01-08", "2024-01-09", "2024-01-10", ""}) {
        // This compares pointers, so both indexes must give the same records in the same order,
        // not just equal contents.
        EXPECT_TRUE(std::ranges::equal(seen.onDay(day), fresh.onDay(day))) << what << " " << day;
    }
    for (const char* project : {"1", "2", "3"}) {
        EXPECT_EQ(seen.countOf(project), fresh.countOf(project)) << what << " " << project;
    }
}

// Whatever change the list went through, the synced index reads exactly like one built afresh.
TEST(EntryIndex, SyncedAfterAChangeReadsLikeAFreshIndex) {
    const RecordList base = records({
        entry("a", "1", "2024-01-08", 1),
        entry("b", "2", "2024-01-08", 1),
        entry("c", "1", "2024-01-09", 2),
        entry("d", "2", "2024-01-09", 3),
        entry("e", "1", "2024-01-08", 4),
        {{"id", "f"}},
    });
    // These reuse a slot, a project and a day of the base list and bring one new project and one
    // new day, so both existing and new groups are filled.
    const RecordList added = records({entry("g", "1", "2024-01-08", 1), entry("h", "3", "2024-01-10", 5)});
    const auto pick = [&](std::initializer_list<std::size_t> kept, const RecordList& tail = {}) {
        RecordList list;
        // Takes the very records of the base list, so that sync can recognise them as kept.
        for (const auto position : kept) list.push_back(base[position]);
        list.insert(list.end(), tail.begin(), tail.end());
        return list;
    };
    // Dropping more than 3 of the 6 base entries makes sync rebuild. Saving over drops 2, deleting
    // a project 3 and deleting cells 1, so these go step by step; restoring and emptying drop all
    // 6 and reordering drops 5, so these rebuild.
    const std::pair<const char*, RecordList> changes[] = {
        {"unchanged", base},
        {"cells saved over", pick({1, 2, 3, 5}, added)},
        {"a project deleted", pick({1, 3, 5})},
        {"cells deleted", pick({0, 1, 3, 4, 5})},
        {"restored", added},
        {"reordered", pick({5, 4, 3, 2, 1, 0})},
        {"inserted in the middle",
         [&] {
             RecordList list = base;
             // The new record stands before the third, which the walk takes as the end of the kept
             // part: four entries count as dropped, and the index is rebuilt.
             list.insert(list.begin() + 2, added[0]);
             return list;
         }()},
        {"emptied", {}},
    };
    for (const auto& [change, list] : changes) {
        EntryIndex synced;
        // The first sync sets the starting point; the second is the change under test.
        synced.sync(base);
        synced.sync(list);
        expectLikeFresh(synced, list, change);
        EXPECT_EQ(synced.entries(), list) << change;
    }
}

// A change told to the index reads like the changed list indexed afresh, and so does the next sync.
TEST(EntryIndex, ToldAChangeReadsLikeAFreshIndex) {
    const RecordList base = records({
        entry("a", "1", "2024-01-08", 1),
        entry("b", "2", "2024-01-08", 1),
        entry("c", "1", "2024-01-09", 2),
        entry("d", "3", "2024-01-10", 3),
    });
    const RecordList added = records({entry("g", "1", "2024-01-08", 1), entry("h", "3", "2024-01-10", 5)});
    struct Case {
        const char* change;
        std::vector<std::size_t> removed;
        RecordList added;
    };
    // In the first case project 3 and 10 January lose their only entry and get a new one, so their
    // groups are emptied and made again. The other two cases cover an empty added list and an
    // empty removed list.
    const Case cases[] = {
        {"cells saved over", {0, 3}, added},
        {"cells deleted", {2}, {}},
        {"cells saved anew", {}, added},
    };
    for (const auto& [change, removed, tail] : cases) {
        std::vector<const Record*> leaving;
        for (const auto position : removed) leaving.push_back(base[position].get());
        RecordList changed;
        for (const auto& record : base) {
            // Builds the expected list by hand: the kept records in their old order, with the
            // added ones at the end, which is the order change promises.
            if (std::ranges::find(leaving, record.get()) == leaving.end()) changed.push_back(record);
        }
        changed.insert(changed.end(), tail.begin(), tail.end());

        EntryIndex index;
        index.sync(base);
        // The base list still holds the leaving records here, as change must be able to read them.
        index.change(leaving, tail);
        expectLikeFresh(index, changed, change);
        // The index no longer knows its list after a told change, so going back to the base must
        // bring back what was removed and shed what was added.
        index.sync(base);
        expectLikeFresh(index, base, std::string(change) + ", then synced back");
        // The list is known again after the sync, where it was empty after the change.
        EXPECT_EQ(index.entries(), base) << change;
    }
}

TEST(EntryIndex, GroupsByDayInListOrderAndCountsByProject) {
    const RecordList list = records({
        entry("a", "1", "2024-01-08", 1),
        entry("b", "2", "2024-01-09", 1),
        entry("c", "1", "2024-01-08", 2),
    });
    EntryIndex index;
    index.sync(list);
    // The first and third records share the day; the second lies between them in the list and must
    // not show up.
    const std::vector<const Record*> monday = {list[0].get(), list[2].get()};
    EXPECT_TRUE(std::ranges::equal(index.onDay("2024-01-08"), monday));
    // A day without entries gives an empty span, and a project without entries a count of zero;
    // neither needs to be known to the index.
    EXPECT_TRUE(index.onDay("2024-01-10").empty());
    EXPECT_EQ(index.countOf("1"), 2u);
    EXPECT_EQ(index.countOf("3"), 0u);
}

TEST_F(WeekViewTest, JsonCarriesWhatThePageDraws) {
    const Json shown = toJson(view({entry("a", "1", "2024-01-08", 36, "Design")}, "1"));
    EXPECT_EQ(shown["title"], "Week of 1/8 - 14");
    EXPECT_EQ(shown["days"].size(), 7u);
    EXPECT_EQ(shown["slots"].size(), 96u);
    // Slots are quarters of an hour: 37 times 15 is 555 minutes, or 9 hours and 15 minutes, and 96
    // of them fill the day.
    EXPECT_EQ(shown["slots"][37], "09:15");
    EXPECT_EQ(shown["project"], (Json{{"text", "Alpha"}, {"color", "blue"}}));
    EXPECT_EQ(shown["empty"], (Json{{"look", "available"}, {"tooltip", "Drag to select range"}}));
    EXPECT_EQ(shown["filled"], Json::parse(R"([{"column":0,"slot":36,"text":"Design","tooltip":"Alpha - Design"}])"));
    // Without a project there is no colour, and the key is still present with null as its value.
    EXPECT_EQ(toJson(view({}, std::nullopt))["project"]["color"], nullptr);
}

}  // namespace
}  // namespace brindle
