/*
 * Pins down the rounding, writing and splitting of amounts in core/money.hpp with tables of inputs
 * and exact results. Rounding is tested first, since deposits and splits build on it; the texts
 * are then repeated under several locales, as their bytes may not depend on one. The split tests
 * combine worked cases with random invoices, where sum adds the lines in whole cents. Rounded
 * doubles are compared with EXPECT_EQ, because the result must be the double nearest to its
 * decimal value.
 */
#include "core/money.hpp"

#include "core/testing/fakes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace brindle {
namespace {

struct Case {
    double input;
    double expected;
};

TEST(RoundToCents, ExactBinaryValueWithTiesAwayFromZero) {
    // 0.125 is an exact tie: times 8 it is the odd number 1, so "0.125" is cut to "0.12" and
    // raised to "0.13". 99.995 is stored slightly above its decimal value and 9.995 slightly
    // below, so one rounds up and the other down. Doubles near 1e15 lie 0.125 apart, so 1e15 +
    // 0.13 is the same double as 1e15 + 0.125.
    const Case cases[] = {
        {2.625, 2.63},
        {4.375, 4.38},
        {1.005, 1.0},  // 1.005 is 1.00499999999999989... in binary
        {-2.625, -2.63},
        {1234.5, 1234.5},
        {0.125, 0.13},
        {-0.125, -0.13},
        {0.0, 0.0},
        {2.675, 2.67},
        {1.015, 1.01},
        {0.3 * 3, 0.9},
        {99.995, 100.0},
        {-99.995, -100.0},
        {9.995, 9.99},
        {0.25 * 10.5, 2.63},
        {1e15 + 0.125, 1e15 + 0.13},
        {123456789.875, 123456789.88},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(roundToCents(c.input), c.expected) << c.input;
    }
}

TEST(RoundToCents, KeepsSpecialValuesAndSign) {
    EXPECT_TRUE(std::isnan(roundToCents(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(roundToCents(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
    // Its 301 digits and two decimals must fit the text buffer and read back as the same double.
    EXPECT_EQ(roundToCents(1e300), 1e300);
    // 0.0 and -0.0 compare equal, so the kept sign has to be asked for; decimalText drops it
    // later.
    EXPECT_TRUE(std::signbit(roundToCents(-0.004)));
}

TEST(MoneyTexts, SameBytesUnderEveryLocale) {
    using Format = std::function<std::string(double)>;
    struct TextCase {
        const char* form;
        Format format;
        double value;
        const char* expected;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    // moneyText puts the minus after the dollar sign, formatDollars before it. Hours are not
    // rounded: 0.1 + 0.2 keeps its long shortest form, and the exponent form sets in at 1e21,
    // while 1e20 is still written out.
    const TextCase cases[] = {
        {"money", moneyText, 1234.5, "$1234.50"},
        {"money", moneyText, 0, "$0.00"},
        {"money", moneyText, 1234567.891, "$1234567.89"},
        {"money", moneyText, 0.125, "$0.13"},
        {"money", moneyText, 2.675, "$2.67"},  // 2.67499999... in binary
        {"money", moneyText, 0.996, "$1.00"},  // the carry runs through the point
        {"money", moneyText, -12.5, "$-12.50"},
        {"money", moneyText, -0.004, "$0.00"},
        {"money", moneyText, -0.005, "$-0.01"},
        {"money", moneyText, 99.995, "$100.00"},
        {"money", moneyText, 1e15, "$1000000000000000.00"},
        {"deposit", depositText, 500, "-$500.00"},
        {"deposit", depositText, 12.345, "-$12.35"},
        {"dollars", formatDollars, 250, "$250.00"},
        {"dollars", formatDollars, 0.5, "$0.50"},
        {"dollars", formatDollars, -350, "-$350.00"},
        {"dollars", formatDollars, 0, "$0.00"},
        {"dollars", formatDollars, -0.001, "$0.00"},
        {"dollars", formatDollars, 1234.5, "$1,234.50"},
        {"dollars", formatDollars, 1.005, "$1.00"},
        {"dollars", formatDollars, 0.125, "$0.13"},
        {"dollars", formatDollars, -0.125, "-$0.13"},
        {"dollars", formatDollars, 1234567.891, "$1,234,567.89"},
        {"dollars", formatDollars, 100000, "$100,000.00"},
        {"dollars", formatDollars, 1e21, "$1,000,000,000,000,000,000,000.00"},
        {"dollars", formatDollars, -infinity, "-$∞"},
        {"cents", centsText, 1234.5, "1234.50"},
        {"cents", centsText, -0.0, "0.00"},
        {"hours", hoursText, 0.25, "0.25"},
        {"hours", hoursText, 0.5, "0.5"},
        {"hours", hoursText, 1, "1"},
        {"hours", hoursText, 7.75, "7.75"},
        {"hours", hoursText, 0, "0"},
        {"hours", hoursText, -0.0, "0"},
        {"hours", hoursText, 1234.25, "1234.25"},
        {"hours", hoursText, 1e6, "1000000"},
        {"hours", hoursText, 25000.75, "25000.75"},
        {"hours", hoursText, 0.1 + 0.2, "0.30000000000000004"},
        {"hours", hoursText, 1e21, "1e+21"},
        {"hours", hoursText, 1e20, "100000000000000000000"},
        {"hours", hoursText, 1e-7, "1e-7"},
        {"hours", hoursText, -2.5, "-2.5"},
    };
    std::vector<const char*> locales{"C"};
    locales.insert(locales.end(), std::begin(testing::kForeignLocales), std::end(testing::kForeignLocales));
    for (const char* locale : locales) {
        const testing::ScopedLocale scoped(locale);
        // Stops the test, because without the locale the checks below would say nothing about it.
        ASSERT_TRUE(scoped.applied()) << locale << " is not installed (scripts/setup.sh generates it)";
        for (const auto& c : cases) {
            EXPECT_EQ(c.format(c.value), c.expected) << c.form << " " << c.value << " under " << locale;
        }
        // 29 entries are 7 whole hours and 1 quarter over, which picks ".25".
        EXPECT_EQ(quarterHoursText(29), "7.25") << locale;
        EXPECT_EQ(quarterHoursText(4000000), "1000000.00") << locale;
        // Rounding passes through decimal text and back, so a reader that expected a decimal comma
        // would stop at the full stop and lose the cents.
        EXPECT_EQ(roundToCents(0.996), 1.0) << locale;
        EXPECT_EQ(roundToCents(12.345), 12.35) << locale;
    }
}

TEST(UsableDeposit, NothingButAPositiveNumberIsDeducted) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // 0.004 is positive and passes the checks, but rounds to no cents at all.
    const std::pair<std::optional<double>, double> cases[] = {
        {std::nullopt, 0}, {0.0, 0},        {-100.0, 0},   {nan, 0},     {infinity, 0},
        {500.0, 500},      {12.345, 12.35}, {0.125, 0.13}, {0.004, 0.0},
    };
    for (const auto& [stored, expected] : cases) {
        EXPECT_EQ(usableDeposit(stored), expected) << (stored ? std::to_string(*stored) : "none");
    }
}

double sum(const std::vector<double>& amounts) {
    // Whole cents add up exactly as integers; the doubles may not.
    long long cents = 0;
    // llround is needed because the product can fall just short: 4.35 * 100 gives
    // 434.99999999999994, which a plain cast would cut to 434.
    for (const double amount : amounts) cents += std::llround(amount * 100);
    return static_cast<double>(cents) / 100;
}

TEST(SplitToCents, LinesAddUpToTheTotalAndMoveLessThanACent) {
    struct SplitCase {
        const char* name;
        double total;
        std::vector<double> exact;
        std::vector<double> expected;
    };
    // The split first counts floors in cents: the thirds give 3333 three times, 9999 in all, so
    // one cent is left and goes to the first of equal remainders. In the next case the floors 30,
    // 30 and 39 leave one cent for 0.395, whose remainder of about 0.5 is the largest.
    const SplitCase cases[] = {
        // Ten quarters at 17.50 are 4.375 each; rounded alone they make 43.80 under a subtotal of 43.75.
        {"ten ties",
         43.75,
         std::vector<double>(10, 0.25 * 17.5),
         {4.38, 4.38, 4.38, 4.38, 4.38, 4.37, 4.37, 4.37, 4.37, 4.37}},
        {"thirds", 100.0, {33.333, 33.333, 33.333}, {33.34, 33.33, 33.33}},
        {"largest remainder first", 1.0, {0.301, 0.304, 0.395}, {0.30, 0.30, 0.40}},
        {"already whole", 30.0, {10.0, 20.0}, {10.0, 20.0}},
        {"one line", 2.63, {2.625}, {2.63}},
        {"no lines", 0.0, {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitToCents(c.total, c.exact), c.expected) << c.name;
    }
}

TEST(SplitToCents, RandomRatesAndLinesAlwaysAddUp) {
    // The fixed seed repeats the same sequence, so a failing round can be run again.
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> lineCount(1, 12);
    std::uniform_int_distribution<int> quarters(1, 400);
    // Rates in thousandths give lines with fractions of a cent for the split to share out.
    std::uniform_int_distribution<int> rateThousandths(1, 500000);
    for (int round = 0; round < 2000; ++round) {
        const double rate = rateThousandths(random) / 1000.0;
        std::vector<double> exact;
        int allQuarters = 0;
        for (int line = lineCount(random); line > 0; --line) {
            const int q = quarters(random);
            allQuarters += q;
            exact.push_back(q * 0.25 * rate);
        }
        // The subtotal comes from the total hours, not from the rounded lines, whose sum could
        // miss it by some cents. Quarter-hours already fit two decimals, so the inner rounding
        // changes nothing here.
        const double subtotal = roundToCents(roundToCents(allQuarters * 0.25) * rate);
        const auto split = splitToCents(subtotal, exact);
        ASSERT_EQ(split.size(), exact.size());
        EXPECT_EQ(sum(split), subtotal) << "rate " << rate << " round " << round;
        for (std::size_t i = 0; i < split.size(); ++i) {
            EXPECT_EQ(split[i], roundToCents(split[i])) << "whole cents";
            // The small allowance covers the error of the double subtraction; the rule itself is
            // less than a cent.
            EXPECT_LT(std::fabs(split[i] - exact[i]), 0.01 + 1e-9) << "rate " << rate << " line " << i;
        }
    }
}

// Whole yen and thousandths of a dinar round like cents: the exact binary value, ties away from zero.
TEST(RoundToMinorUnits, RoundsToTheCurrencysDecimals) {
    // With 0 digits the cut text loses its point as well: "2.5" becomes "2." and "2", then "3".
    // 9.5 carries past the front and gains a digit, "10". EXPECT_EQ takes -0.0 and 0 as equal, so
    // the text column is what shows that no sign is written.
    const struct {
        double input;
        int digits;
        double rounded;
        const char* text;
    } cases[] = {
        {2.5, 0, 3, "3"},
        {-2.5, 0, -3, "-3"},
        {1234.49, 0, 1234, "1234"},
        {0.4, 0, 0, "0"},
        {-0.4, 0, -0.0, "0"},
        {9.5, 0, 10, "10"},
        {1.0625, 3, 1.063, "1.063"},  // an exact tie in binary: 17/16
        {-1.0625, 3, -1.063, "-1.063"},
        {1.0005, 3, 1.0, "1.000"},     // 1.000499999... in binary
        {9.99951, 3, 10.0, "10.000"},  // the carry runs through the point
        {12.3456, 3, 12.346, "12.346"},
        {2.625, 2, 2.63, "2.63"},
        {1.005, 2, 1.0, "1.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(roundToMinorUnits(c.input, c.digits), c.rounded) << c.input << " to " << c.digits;
        EXPECT_EQ(decimalText(c.input, c.digits), c.text) << c.input << " to " << c.digits;
    }
    EXPECT_EQ(usableDeposit(500.5, 0), 501);
    EXPECT_EQ(usableDeposit(12.3456, 3), 12.346);
}

TEST(SplitToMinorUnits, LinesAddUpInWholeYenAndFils) {
    // Three quarters at 1,001 yen an hour: 250.25 each, 750.75 in all, which the total rounds to 751.
    EXPECT_EQ(splitToMinorUnits(751, std::vector<double>(3, 250.25), 0), (std::vector<double>{251, 250, 250}));
    // The floors 333, 333 and 333 leave one unit, and the third amount has the largest remainder,
    // 0.4 against 0.3.
    EXPECT_EQ(splitToMinorUnits(1.0, std::vector<double>{0.3333, 0.3333, 0.3334}, 3),
              (std::vector<double>{0.333, 0.333, 0.334}));
    EXPECT_EQ(splitToMinorUnits(43.75, std::vector<double>(10, 4.375), 2),
              splitToCents(43.75, std::vector<double>(10, 4.375)));
}

TEST(SplitToCents, AnAmountThatIsNoNumberLeavesEachRounded) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One NaN makes the total unreachable, so the split returns before any cent is shared: 2.625
    // is rounded alone and the total of 10 is not met.
    const auto split = splitToCents(10.0, std::vector<double>{2.625, nan});
    EXPECT_EQ(split[0], 2.63);
    EXPECT_TRUE(std::isnan(split[1]));
}

}  // namespace
}  // namespace brindle
