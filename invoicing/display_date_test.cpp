/*
 * Checks the display form of a stored day, first with date patterns passed in, so that the result
 * does not depend on the machine's locale, then through the locale lookup under several time
 * zones.
 */
#include "invoicing/display_date.hpp"

#include "core/testing/fakes.hpp"

#include <gtest/gtest.h>

namespace brindle {
namespace {

TEST(DisplayDate, TheLocalesOrderAndSeparatorWithAFourDigitYear) {
    // "%Y-%m-%d" is the one pattern that starts with the year, so it alone keeps 03 and 07 padded.
    // 2025-02-30 has the right shape but names no real day.
    const struct {
        const char* pattern;
        const char* day;
        const char* shown;
    } cases[] = {
        {"%m/%d/%y", "2025-03-07", "3/7/2025"},  // the C locale
        {"%m/%d/%Y", "2025-12-31", "12/31/2025"},   {"%d.%m.%Y", "2025-03-07", "7.3.2025"},
        {"%d/%m/%Y", "2025-03-07", "7/3/2025"},     {"%Y-%m-%d", "2025-03-07", "2025-03-07"},
        {"%a %d %b %Y", "2025-03-07", "3/7/2025"},  // more than a date: the US English form
        {"%m/%d/%y", "2025-02-30", "Invalid Date"}, {"%m/%d/%y", "garbage", "Invalid Date"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatDisplayDate(c.day, c.pattern), c.shown) << c.pattern << " " << c.day;
}

TEST(DisplayDate, TheStoredDateWhateverTheTimeZone) {
    // The zones reach from UTC+14 to UTC-11. Were the day read as midnight UTC and shown in local
    // time, Pago Pago would give 12/31/2024.
    for (const char* zone : {"UTC", "Pacific/Kiritimati", "Pacific/Pago_Pago", "America/Santiago"}) {
        testing::ScopedTimeZone scoped(zone);
        EXPECT_EQ(formatDisplayDate("2025-01-01"), "1/1/2025") << zone;
    }
}

}  // namespace
}  // namespace brindle
