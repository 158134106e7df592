#pragma once
// UTF-8 walking for texts that reach the page layout and the PDF fonts.

#include <cstddef>
#include <string>
#include <string_view>

namespace brindle {

inline constexpr char32_t replacementCharacter = 0xFFFD;

// Decodes the code point at `offset` and moves `offset` past it. A malformed or truncated
// sequence, an overlong form or a surrogate yields U+FFFD and skips one byte.
char32_t nextCodePoint(std::string_view text, std::size_t& offset);

void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace brindle
