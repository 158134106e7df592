/*
 * Maps characters to WinAnsiEncoding bytes and back. Both directions take 0x20-0x7E and 0xA0-0xFF
 * unchanged and share one table for the bytes between, so they stay inverse to each other when the
 * table is edited.
 */
#include "invoicing/win_ansi.hpp"

#include <array>

namespace brindle {
namespace {

// 0x80-0x9F, where WinAnsiEncoding differs from Latin-1; 0 marks the five unused bytes.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

std::optional<std::uint8_t> toWinAnsi(char32_t codePoint) {
    if ((codePoint >= 0x20 && codePoint <= 0x7E) || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
        return static_cast<std::uint8_t>(codePoint);
    }
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        // Without the test for 0, code point 0 would match the first unused slot and come back as
        // 0x81.
        if (kHighControls[i] != 0 && kHighControls[i] == codePoint) return static_cast<std::uint8_t>(0x80 + i);
    }
    return std::nullopt;
}

std::optional<char32_t> fromWinAnsi(std::uint8_t byte) {
    if ((byte >= 0x20 && byte <= 0x7E) || byte >= 0xA0) return byte;
    if (byte >= 0x80 && kHighControls[byte - 0x80] != 0) return kHighControls[byte - 0x80];
    return std::nullopt;
}

}  // namespace brindle
