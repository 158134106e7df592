#include "invoicing/invoice_reprint.hpp"

#include <gtest/gtest.h>

namespace brindle {
namespace {

// Only an id that is wholly a number of ms pins the copy's creation date; any other leaves it to the clock.
TEST(IssuedAtMs, ReadsOnlyAnIdThatIsWhollyANumber) {
    const struct {
        const char* id;
        std::optional<std::int64_t> ms;
    } cases[] = {
        {"1743415200000", 1'743'415'200'000},
        {"0", 0},
        {"", std::nullopt},
        {"1743415200000x", std::nullopt},
        {" 1743415200000", std::nullopt},
        {"r", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(issuedAtMs(c.id), c.ms) << '"' << c.id << '"';
}

}  // namespace
}  // namespace brindle
