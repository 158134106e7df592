/*
 * Converts between UTF-8 bytes and code points, one at a time. The decoder reads the length from
 * the lead byte, gathers six bits from each following byte and only then checks the value; a
 * failed check moves on by a single byte, so a valid character right after a broken one is still
 * found.
 */
#include "invoicing/utf8.hpp"

namespace brindle {

// `offset` must lie inside `text`, since the lead byte is read without a check. For the bytes E2
// 82 AC the lead gives 2, then 0x82, then 0x20AC, the euro sign.
char32_t nextCodePoint(std::string_view text, std::size_t& offset) {
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byteAt(offset);
    std::size_t length = 0;
    char32_t codePoint = 0;
    // The least value that needs this length; anything below it is an overlong form, such as C0 80
    // for zero.
    char32_t smallest = 0;
    if (lead < 0x80) {
        ++offset;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, codePoint = lead & 0x1Fu, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, codePoint = lead & 0x0Fu, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, codePoint = lead & 0x07u, smallest = 0x10000;
    } else {
        ++offset;
        return replacementCharacter;
    }
    if (offset + length > text.size()) {
        ++offset;
        return replacementCharacter;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byteAt(offset + i);
        if ((next & 0xC0) != 0x80) {
            ++offset;
            return replacementCharacter;
        }
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        ++offset;
        return replacementCharacter;
    }
    offset += length;
    return codePoint;
}

void appendUtf8(std::string& out, char32_t codePoint) {
    const auto put = [&](char32_t bits) { out.push_back(static_cast<char>(bits)); };
    if (codePoint < 0x80) {
        put(codePoint);
    } else if (codePoint < 0x800) {
        put(0xC0 | (codePoint >> 6));
        put(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        put(0xE0 | (codePoint >> 12));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    } else {
        put(0xF0 | (codePoint >> 18));
        put(0x80 | ((codePoint >> 12) & 0x3F));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    }
}

}  // namespace brindle
