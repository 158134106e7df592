#pragma once
// The character set of the standard PDF fonts as they are used here (WinAnsiEncoding).

#include <cstdint>
#include <optional>

namespace brindle {

// The byte that draws `codePoint` in WinAnsiEncoding, or nothing when the encoding lacks it.
std::optional<std::uint8_t> toWinAnsi(char32_t codePoint);

// The character that `byte` draws, or nothing for control codes and unused bytes.
std::optional<char32_t> fromWinAnsi(std::uint8_t byte);

}  // namespace brindle
