#include "invoicing/invoice_document_data.hpp"

#include "core/testing/fakes.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace brindle {
namespace {

using testing::ScopedTimeZone;

TEST(SplitHeaderBlock, SplitsAtTheFirstLineBreakOnly) {
    struct Case {
        const char* text;
        const char* businessName;
        const char* details;
    } const cases[] = {
        {"", "", ""},
        {"Acme Studio", "Acme Studio", ""},
        {"Acme Studio\n1 Main St\nSpringfield", "Acme Studio", "1 Main St\nSpringfield"},
        {"\n1 Main St", "", "1 Main St"},
        {"  Acme  \n\n  tax id 42 \n", "  Acme  ", "\n  tax id 42 \n"},
        {"Acme\r\nSt", "Acme\r", "St"},
    };
    for (const auto& c : cases) {
        const auto parts = splitHeaderBlock(c.text);
        EXPECT_EQ(parts.businessName, c.businessName) << c.text;
        EXPECT_EQ(parts.details, c.details) << c.text;
    }
}

TEST(FormatInvoiceDate, KeepsTheCalendarDateInEveryTimeZone) {
    // Zones on both sides of UTC, with daylight saving in each hemisphere, one whose clocks
    // change at midnight (so a local midnight can be missing), and the date-line extremes.
    const char* zones[] = {"UTC",
                           "America/New_York",
                           "Europe/Berlin",
                           "Australia/Sydney",
                           "America/Santiago",
                           "Pacific/Kiritimati",
                           "Pacific/Pago_Pago",
                           "Asia/Kolkata"};
    struct Case {
        const char* day;
        const char* expected;
    } const cases[] = {
        {"2025-03-07", "03/07/25"}, {"2025-12-31", "12/31/25"},
        {"2000-01-01", "01/01/00"}, {"2025-03-09", "03/09/25"},  // spring-forward day in New York
        {"2024-09-08", "09/08/24"},                              // clocks jump past midnight in Santiago
        {"2025-11-02", "11/02/25"},                              // fall-back day in New York
        {"2024-02-29", "02/29/24"}, {"1999-07-04", "07/04/99"},
    };
    for (const char* zone : zones) {
        ScopedTimeZone timeZone(zone);
        for (const auto& c : cases) {
            EXPECT_EQ(formatInvoiceDate(c.day), c.expected) << c.day << " in " << zone;
        }
    }
}

TEST(FormatInvoiceDate, RollsOverOutOfRangeDaysLikeTheLocalCalendar) {
    ScopedTimeZone timeZone("Europe/Berlin");
    EXPECT_EQ(formatInvoiceDate("2025-02-30"), "03/02/25");
    EXPECT_EQ(formatInvoiceDate("not a day"), "not a day");
}

}  // namespace
}  // namespace brindle
