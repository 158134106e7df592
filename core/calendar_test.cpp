/*
 * Checks day texts, day arithmetic and slots against fixed values. None of the functions called
 * here consults the time zone, so the results do not depend on the machine's setting.
 */
#include "core/calendar.hpp"

#include <gtest/gtest.h>

namespace brindle {
namespace {

using namespace std::chrono;

TEST(Calendar, DaysRoundTripAndRejectWhatIsNoDate) {
    EXPECT_EQ(dayText(LocalDate{year{2024}, February, day{29}}), "2024-02-29");
    EXPECT_EQ(parseDay("2024-02-29"), (LocalDate{year{2024}, February, day{29}}));
    for (const char* bad : {"2023-02-29", "2024-13-01", "2024-00-10", "2024-1-08", "2024/01/08", "24-01-08",
                            "2024-01-08 ", "", "abcd-ef-gh"}) {
        EXPECT_FALSE(parseDay(bad)) << bad;
    }
}

TEST(Calendar, PlusDaysCrossesMonthAndYearEnds) {
    // Thirty days from January 31 end on March 1 in 2024 but March 2 in 2025, because of the leap
    // day.
    const struct {
        const char* from;
        int days;
        const char* to;
    } cases[] = {
        {"2025-01-15", 30, "2025-02-14"}, {"2025-12-10", 30, "2026-01-09"}, {"2025-03-31", 30, "2025-04-30"},
        {"2024-01-31", 30, "2024-03-01"}, {"2025-01-31", 30, "2025-03-02"}, {"2024-03-01", -1, "2024-02-29"},
    };
    for (const auto& c : cases) EXPECT_EQ(dayText(plusDays(*parseDay(c.from), c.days)), c.to) << c.from;
}

TEST(Calendar, Slots) {
    EXPECT_EQ(slotLabel(0), "00:00");
    EXPECT_EQ(slotLabel(37), "09:15");
    EXPECT_EQ(slotLabel(52), "13:00");
    EXPECT_EQ(slotLabel(95), "23:45");
    EXPECT_EQ(parseSlot("95"), 95);
    // "-1" parses as a number and is stopped by the range check, while "3x" and " 3" already fail
    // in wholeNumber.
    for (const char* bad : {"96", "-1", "", "3x", " 3"}) EXPECT_FALSE(parseSlot(bad)) << bad;
}

}  // namespace
}  // namespace brindle
