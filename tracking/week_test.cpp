/*
 * Checks the week arithmetic under several local time zones, above all around clock changes. Each
 * zone-dependent test sets a ScopedTimeZone first, builds a moment from local fields, and compares
 * results as local clock text, so a result that is an hour off shows up as a wrong time or even a
 * wrong date. The remaining tests cover titles, cell keys and step names, which need no zone.
 */
#include "tracking/week.hpp"

#include "core/testing/fakes.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

namespace brindle {
namespace {

using testing::localMoment;
using testing::ScopedTimeZone;

// These lie at, behind and ahead of UTC, so taking the date from UTC instead of the local clock
// would give a wrong day in some of them.
constexpr const char* kZones[] = {"UTC", "Europe/London", "America/New_York", "Australia/Sydney"};

// "YYYY-MM-DD HH:MM" of a moment on the local clock, to see both the date and the time of day.
std::string localText(std::int64_t ms) {
    // time_t counts seconds here, so the milliseconds are dropped; the text shows minutes at the
    // finest anyway.
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm fields{};
    localtime_r(&seconds, &fields);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &fields);
    return text;
}

TEST(Week, StartOfWeekIsLocalMidnightOfTheMonday) {
    struct Case {
        int month, day, hour, minute;
        const char* monday;
    };
    const Case cases[] = {
        {1, 29, 0, 0, "2024-01-29 00:00"},    // a Monday begins its own week
        {1, 29, 23, 59, "2024-01-29 00:00"},  //
        {2, 3, 12, 0, "2024-01-29 00:00"},    // Saturday
        {2, 4, 0, 0, "2024-01-29 00:00"},     // a Sunday belongs to the week six days before
        {2, 4, 23, 45, "2024-01-29 00:00"},   //
        {3, 31, 12, 0, "2024-03-25 00:00"},   // Sunday of the spring change in Europe
        {4, 7, 12, 0, "2024-04-01 00:00"},    // Sunday of the autumn change in Sydney
    };
    for (const char* zone : kZones) {
        // Set before the moments are made, because they are built and printed on the local clock.
        ScopedTimeZone tz(zone);
        for (const auto& c : cases) {
            const auto moment = localMoment(2024, c.month, c.day, c.hour, c.minute);
            EXPECT_EQ(localText(startOfWeek(moment)), c.monday) << zone << " " << localText(moment);
            // The date and the space after it take 11 characters, so what remains is the time of
            // day.
            EXPECT_EQ(localText(startOfDay(moment)).substr(11), "00:00") << zone << " " << localText(moment);
        }
    }
}

TEST(Week, NavigationKeepsMidnightAcrossDaylightSavingChanges) {
    struct Case {
        const char* zone;
        int month, day;
        const char* previous;
    };
    const Case cases[] = {
        {"Europe/London", 4, 1, "2024-03-25 00:00"},      // clocks went forward on 31 March
        {"Europe/London", 11, 4, "2024-10-28 00:00"},     // back on 27 October
        {"America/New_York", 4, 1, "2024-03-25 00:00"},   //
        {"America/New_York", 3, 11, "2024-03-04 00:00"},  // forward on 10 March
        {"America/New_York", 11, 4, "2024-10-28 00:00"},  // back on 3 November
        {"Australia/Sydney", 4, 1, "2024-03-25 00:00"},   //
        {"Australia/Sydney", 4, 8, "2024-04-01 00:00"},   // back on 7 April
        {"Australia/Sydney", 10, 7, "2024-09-30 00:00"},  // forward on 6 October
    };
    for (const auto& c : cases) {
        ScopedTimeZone tz(c.zone);
        // Each case names a Monday, so the week starts at midnight of that same day and the
        // expected text is the Monday before it.
        const auto week = startOfWeek(localMoment(2024, c.month, c.day, 10));
        const auto previous = navigateWeek(week, WeekStep::Previous);
        // London's week from 25 March 2024 lasts 167 hours. Taking 168 hours off midnight of 1
        // April would give 23:00 on Sunday 24 March, not midnight of the 25th.
        EXPECT_EQ(localText(previous), c.previous) << c.zone;
        // Going back and on again must return the very same millisecond, though the two midnights
        // may have different UTC offsets.
        EXPECT_EQ(navigateWeek(previous, WeekStep::Next), week) << c.zone;
    }
}

TEST(Week, MidnightSkippedByAClockChangeStaysOnItsDate) {
    // Chile moved its clocks from 00:00 to 01:00 on Sunday 8 September 2024.
    ScopedTimeZone tz("America/Santiago");
    // This day has no 00:00, so its first moment is 01:00; falling back to 23:00 would put it on
    // the 7th.
    EXPECT_EQ(localText(startOfDay(localMoment(2024, 9, 8, 12))), "2024-09-08 01:00");
    // The 8th is a Sunday, so the week starts six days earlier, on a Monday whose midnight exists.
    EXPECT_EQ(localText(startOfWeek(localMoment(2024, 9, 8, 12))), "2024-09-02 00:00");
    const auto days = weekDates(startOfWeek(localMoment(2024, 9, 8, 12)));
    EXPECT_EQ(dayText(days[6]), "2024-09-08");
}

TEST(Week, ColumnsLabelsAndTitleAgreeInEveryZone) {
    const std::vector<std::string> labels = {"Mon 1/29", "Tue 1/30", "Wed 1/31", "Thu 2/1",
                                             "Fri 2/2",  "Sat 2/3",  "Sun 2/4"};
    const std::vector<std::string> days = {"2024-01-29", "2024-01-30", "2024-01-31", "2024-02-01",
                                           "2024-02-02", "2024-02-03", "2024-02-04"};
    for (const char* zone : kZones) {
        ScopedTimeZone tz(zone);
        // A Thursday evening in a week that spans two months, so the labels must change from 1/31
        // to 2/1 in mid-row.
        const auto week = startOfWeek(localMoment(2024, 2, 1, 18));
        const auto dates = weekDates(week);
        std::vector<std::string> seenLabels, seenDays;
        for (const auto& date : dates) {
            seenLabels.push_back(dayLabel(date));
            seenDays.push_back(dayText(date));
        }
        EXPECT_EQ(seenLabels, labels) << zone;
        EXPECT_EQ(seenDays, days) << zone;
        EXPECT_EQ(weekTitle(dates[0]), "Week of 1/29 - 2/4") << zone;
    }
}

TEST(Week, TitleShowsTheSundayMonthOnlyWhenItDiffers) {
    using std::chrono::day;
    using std::chrono::month;
    using std::chrono::year;
    EXPECT_EQ(weekTitle(LocalDate{year{2024}, month{1}, day{8}}), "Week of 1/8 - 14");
    // Six days after 30 December is 5 January: both month and year change, and the title shows
    // only the month.
    EXPECT_EQ(weekTitle(LocalDate{year{2024}, month{12}, day{30}}), "Week of 12/30 - 1/5");
    EXPECT_EQ(weekTitle(LocalDate{year{2024}, month{2}, day{26}}), "Week of 2/26 - 3/3");  // leap year
}

TEST(Week, CellKeysRoundTripAndRejectWhatNamesNoCell) {
    EXPECT_EQ(cellKey("2024-01-08", 36), "2024-01-08|36");
    EXPECT_EQ(parseCellKey("2024-01-08|36"), (CellRef{"2024-01-08", 36}));
    EXPECT_EQ(parseCellKey("2024-02-29|0"), (CellRef{"2024-02-29", 0}));
    EXPECT_EQ(parseCellKey("2024-01-08|95"), (CellRef{"2024-01-08", 95}));
    // The slots fail by range, by being empty or by trailing text; the days fail because the date
    // does not exist, lacks a padding zero, has a trailing space or is empty. Two keys have no bar
    // at all.
    for (const char* bad : {"2024-01-08|96", "2024-01-08|-1", "2024-01-08|", "2024-01-08|3x", "2024-01-08",
                            "2023-02-29|1", "2024-1-08|1", "2024-01-08 |1", "|1", ""}) {
        EXPECT_FALSE(parseCellKey(bad)) << bad;
    }
}

TEST(Week, StepNames) {
    EXPECT_EQ(parseWeekStep("prev"), WeekStep::Previous);
    EXPECT_EQ(parseWeekStep("next"), WeekStep::Next);
    // The match is exact, including case.
    EXPECT_FALSE(parseWeekStep("Next"));
}

}  // namespace
}  // namespace brindle
