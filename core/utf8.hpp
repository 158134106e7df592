#pragma once
// UTF-8 as the application reads it: text from files, from the store and for printed pages.

#include <cstddef>
#include <string>
#include <string_view>

namespace brindle {

inline constexpr char32_t replacementCharacter = 0xFFFD;

// Decodes the code point at `offset` and moves `offset` past it. A malformed sequence yields U+FFFD
// and is skipped as the longest start of a well-formed sequence it holds (at least one byte), as
// browsers decode; overlong forms, surrogates and values above U+10FFFF are malformed.
char32_t nextCodePoint(std::string_view text, std::size_t& offset);

void appendUtf8(std::string& out, char32_t codePoint);

// The bytes as UTF-8 text, every malformed sequence replaced by U+FFFD.
std::string decodeUtf8Lossy(std::string_view bytes);

// White space as the page's own text functions know it: ASCII and the Unicode space characters. A malformed
// sequence is text, never space, so trimming never cuts one.
[[nodiscard]] bool isBlank(std::string_view text);
[[nodiscard]] std::string_view trimmed(std::string_view text);

}  // namespace brindle
