/*
 * Compares roundToCents with exact doubles for ties, for values that binary puts just beside a
 * tie, and for special values.
 */
#include "core/rounding.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brindle {
namespace {

struct Case {
    double input;
    double expected;
};

TEST(RoundToCents, ExactBinaryValueWithTiesAwayFromZero) {
    // 2.625 is 21/8, an exact tie, and goes up to 2.63; 2.675 is stored slightly below the tie and
    // goes down to 2.67.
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
    EXPECT_EQ(roundToCents(1e300), 1e300);
    // The result is negative zero, which compares equal to 0.0, so the sign bit has to be asked
    // for.
    EXPECT_TRUE(std::signbit(roundToCents(-0.004)));
}

}  // namespace
}  // namespace brindle
