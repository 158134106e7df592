/*
 * Compares formatMoney with formatDollars for US dollars and with literal texts for other
 * currencies, which ICU writes.
 */
#include "core/money_format.hpp"

#include "core/money.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace brindle {
namespace {

TEST(MoneyFormat, UsDollarsKeepTheSummaryFormToTheByte) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const double amounts[] = {250, 0.5, -350, 0, -0.001, 1234.5, 1.005, 0.125, -0.125, 1234567.891, 1e21, -infinity};
    // The last three are no three-letter code, by their length or by the "$", so they must fall
    // back to US dollars.
    for (const char* currency : {"USD", "usd", "", "dollars", "U$D"}) {
        for (const double amount : amounts) {
            EXPECT_EQ(formatMoney(amount, currency), formatDollars(amount)) << amount << " " << currency;
        }
    }
}

TEST(MoneyFormat, OtherCurrenciesAreWrittenAsUsEnglishWritesThem) {
    // The yen has no decimals, so -350.5 is an exact half and goes away from zero to 351; -0.004
    // euros rounds to zero and loses its sign.
    struct Case {
        double amount;
        const char* currency;
        const char* expected;
    } const cases[] = {
        {1036.79, "EUR", "€1,036.79"}, {1036.79, "eur", "€1,036.79"},    {-350, "EUR", "-€350.00"},
        {-0.004, "EUR", "€0.00"},      {1234.5, "GBP", "£1,234.50"},     {1036.79, "JPY", "¥1,037"},
        {-350.5, "JPY", "-¥351"},      {1234567.5, "JPY", "¥1,234,568"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatMoney(c.amount, c.currency), c.expected) << c.amount << " " << c.currency;
    }
}

}  // namespace
}  // namespace brindle
