/*
 * Checks the mapping in two ways: chosen characters against bytes written out by hand, which pins
 * the table's entries, and all 256 bytes through both directions, which shows that the two
 * functions agree.
 */
#include "invoicing/win_ansi.hpp"

#include <gtest/gtest.h>

namespace brindle {
namespace {

TEST(WinAnsi, MapsLatin1AndTheTypographicCharactersOnly) {
    struct Case {
        char32_t codePoint;
        std::optional<std::uint8_t> byte;
    } const cases[] = {
        {U'A', 0x41},           {U'~', 0x7E},           {0xE9, 0xE9} /* é */,   {0xDF, 0xDF} /* ß */,
        {0xA0, 0xA0},           {0xFF, 0xFF},           {0x20AC, 0x80} /* € */, {0x2014, 0x97} /* — */,
        {0x2018, 0x91},         {0x2019, 0x92},         {0x201C, 0x93},         {0x201D, 0x94},
        {0x2022, 0x95},         {0x0178, 0x9F},         {0x2122, 0x99},         {0x141, std::nullopt} /* Ł */,
        {0x6771, std::nullopt}, {0x80, std::nullopt},   {0x7F, std::nullopt},   {U'\n', std::nullopt},
        {0x9D, std::nullopt},   {0xFFFD, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toWinAnsi(c.codePoint), c.byte) << std::hex << static_cast<std::uint32_t>(c.codePoint);
}

TEST(WinAnsi, EveryDrawableByteRoundTrips) {
    int drawable = 0;
    for (int byte = 0; byte < 256; ++byte) {
        const auto character = fromWinAnsi(static_cast<std::uint8_t>(byte));
        if (!character) continue;
        ++drawable;
        EXPECT_EQ(toWinAnsi(*character), byte);
    }
    // 95 bytes from 0x20 to 0x7E, 96 from 0xA0 to 0xFF, and the 32 of the table less its five
    // unused ones. The count keeps the loop from passing because bytes were skipped.
    EXPECT_EQ(drawable, 95 + 96 + 27);
}

}  // namespace
}  // namespace brindle
