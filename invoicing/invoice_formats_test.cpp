/*
 * Pins the exact invoice text for amounts, deductions, dates, hours and percentages, down to which
 * kind of space stands before a symbol. Most checks compare one call with a literal string; the
 * date table runs twice, under two distant time zones, to show that the printed day does not
 * depend on the local zone. The amount and deduction functions arrive through the include of the
 * header under test.
 */
#include "invoicing/invoice_formats.hpp"

#include "core/testing/fakes.hpp"

#include <gtest/gtest.h>

#include <string>

namespace brindle {
namespace {

// Both spaces look like a plain one in an editor, so they are named. The first stands between
// number and symbol, the second groups French thousands.
constexpr const char* kNbsp = "\u00a0";
constexpr const char* kNarrowNbsp = "\u202f";

// Decimals come from the currency: 1036.79 becomes ¥1,037 in yen but gets three places in KWD. The
// 2.5 yen row tells half-up from half-even rounding, which would give ¥2, and -0.004 must print as
// zero without a minus.
TEST(InvoiceFormats, AmountsFollowTheLanguageAndTheCurrencysDecimals) {
    struct Case {
        double amount;
        const char* currency;
        const char* language;
        std::string expected;
    } const cases[] = {
        // US English in dollars: today's form, without grouping.
        {1234.5, "USD", "en-US", "$1234.50"},
        {-200, "USD", "en-US", "$-200.00"},
        {1234.5, "usd", "en-US", "$1234.50"},
        {1234.5, "dollars", "en-US", "$1234.50"},
        {1036.79, "EUR", "de-DE", std::string("1.036,79") + kNbsp + "€"},
        {1036.79, "EUR", "en-US", "€1,036.79"},
        {1036.79, "JPY", "en-US", "¥1,037"},
        {2.5, "JPY", "en-US", "¥3"},
        {1036.79, "KWD", "en-US", std::string("KWD") + kNbsp + "1,036.790"},
        {1234.5, "GBP", "en-GB", "£1,234.50"},
        {1234.5, "USD", "en-GB", "US$1,234.50"},
        {1234.5, "EUR", "fr-FR", std::string("1") + kNarrowNbsp + "234,50" + kNbsp + "€"},
        {1234.5, "EUR", "nl-NL", std::string("€") + kNbsp + "1.234,50"},
        {1234567.5, "EUR", "it-IT", std::string("1.234.567,50") + kNbsp + "€"},
        {-0.004, "EUR", "de-DE", std::string("0,00") + kNbsp + "€"},
        // A tag that is no invoice language writes as US English.
        {1234.5, "EUR", "xx-YY", "€1,234.50"},
        {1234.5, "USD", "", "$1234.50"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(amountText(c.amount, c.currency, c.language), c.expected)
            << c.amount << " " << c.currency << " " << c.language;
    }
}

// The deduction is passed as a positive number and the minus goes before the symbol, -$500.00,
// unlike a negative amount in US dollars, which reads $-200.00.
TEST(InvoiceFormats, DeductionsCarryTheMinusInFrontOfTheAmount) {
    EXPECT_EQ(deductionText(500, "USD", "en-US"), "-$500.00");
    EXPECT_EQ(deductionText(12.345, "USD", "en-US"), "-$12.35");
    EXPECT_EQ(deductionText(500, "EUR", "de-DE"), std::string("-500,00") + kNbsp + "€");
    EXPECT_EQ(deductionText(500, "EUR", "en-US"), "-€500.00");
}

// Covers a real leap day, a day before 1970, and three texts that are no date (2026-02-30, words,
// empty), which must come back unchanged.
TEST(InvoiceFormats, DatesAreTheLanguagesNumericDateAndKeepTheirDay) {
    struct Case {
        const char* day;
        const char* language;
        const char* expected;
    } const cases[] = {
        {"2026-12-17", "en-US", "12/17/26"},   {"2026-12-17", "de-DE", "17.12.2026"},
        {"2026-12-17", "en-GB", "17/12/2026"}, {"2026-12-17", "fr-FR", "17/12/2026"},
        {"2026-12-17", "es-ES", "17/12/2026"}, {"2026-12-17", "it-IT", "17/12/2026"},
        {"2026-12-17", "nl-NL", "17-12-2026"}, {"2026-12-17", "pt-PT", "17/12/2026"},
        {"2025-01-01", "de-DE", "01.01.2025"}, {"2024-02-29", "de-DE", "29.02.2024"},
        {"1969-12-31", "de-DE", "31.12.1969"}, {"2026-02-30", "de-DE", "2026-02-30"},
        {"not a day", "de-DE", "not a day"},   {"", "fr-FR", ""},
    };
    // The far ends of the world's zones: a date is a date of the calendar, never of a moment.
    for (const char* zone : {"Pacific/Kiritimati", "Pacific/Pago_Pago"}) {
        // Kiritimati is 14 hours ahead of UTC, so noon UTC is already 02:00 the next day there and
        // a format using the local zone would print the 18th for the 17th. Pago Pago, 11 hours
        // behind, would expose a moment taken at midnight UTC instead.
        const testing::ScopedTimeZone scoped(zone);
        for (const auto& c : cases) {
            EXPECT_EQ(invoiceDayText(c.day, c.language), c.expected) << c.day << " " << c.language << " " << zone;
        }
    }
}

TEST(InvoiceFormats, HoursAndPercentagesUseTheLanguagesDecimalMark) {
    EXPECT_EQ(hourCountText(2.5, "en-US"), "2.5");
    EXPECT_EQ(hourCountText(12.25, "en-GB"), "12.25");
    EXPECT_EQ(hourCountText(12.25, "de-DE"), "12,25");
    EXPECT_EQ(hourCountText(1234.5, "fr-FR"), "1234,5") << "hour counts are not grouped";
    EXPECT_EQ(hourCountText(3, "es-ES"), "3");

    // German and French put a no-break space before the sign, while US English and Dutch put none.
    EXPECT_EQ(percentText(19, "en-US"), "19%");
    EXPECT_EQ(percentText(19, "de-DE"), std::string("19") + kNbsp + "%");
    EXPECT_EQ(percentText(5.5, "fr-FR"), std::string("5,5") + kNbsp + "%");
    EXPECT_EQ(percentText(7.75, "nl-NL"), "7,75%");
}

}  // namespace
}  // namespace brindle
