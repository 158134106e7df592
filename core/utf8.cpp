/*
 * Decodes UTF-8 one code point at a time and builds the other readers on that step: lossy decoding
 * encodes each result again, and the blank test and trimming walk the text with it. A malformed
 * sequence comes back as U+FFFD, which isSpace does not list, so broken bytes count as visible
 * text.
 */
#include "core/utf8.hpp"

namespace brindle {

// `offset` must be below `text.size()`, as the lead byte is read unchecked. It moves by at least
// one on either return, so a loop over it ends.
char32_t nextCodePoint(std::string_view text, std::size_t& offset) {
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byteAt(offset);
    if (lead < 0x80) {
        ++offset;
        return lead;
    }
    // Sequence length and the range of the second byte, which rules out overlong forms, surrogates and
    // code points above U+10FFFF.
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t codePoint = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, codePoint = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, codePoint = lead & 0x0Fu;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, codePoint = lead & 0x07u;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    }
    // Counts the lead byte and the continuation bytes that fit. E2 82 before "x" stops at 2, so
    // both are skipped under one U+FFFD and "x" is decoded next; a lead byte that starts no
    // sequence keeps length 0 and skips only itself.
    std::size_t valid = 1;
    for (; valid < length && offset + valid < text.size(); ++valid) {
        const unsigned char next = byteAt(offset + valid);
        if (next < (valid == 1 ? low : 0x80) || next > (valid == 1 ? high : 0xBF)) break;
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    offset += valid;
    return length != 0 && valid == length ? codePoint : replacementCharacter;
}

// Picks the shortest form by value: 0xE9 becomes C3 A9, from 0xC0 | 3 and 0x80 | 0x29.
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

std::string decodeUtf8Lossy(std::string_view bytes) {
    std::string text;
    // A single broken byte grows to the three bytes of U+FFFD, so the text can outgrow this
    // reservation.
    text.reserve(bytes.size());
    for (std::size_t offset = 0; offset < bytes.size();) {
        if (static_cast<unsigned char>(bytes[offset]) < 0x80) {
            text += bytes[offset++];
        } else {
            appendUtf8(text, nextCodePoint(bytes, offset));
        }
    }
    return text;
}

namespace {

bool isSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// The byte offset of the first character that is no space.
std::size_t firstVisible(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t next = at;
        if (!isSpace(nextCodePoint(text, next))) break;
        at = next;
    }
    return at;
}

// Just after the last character, from `from` on, that is no space.
std::size_t endOfVisible(std::string_view text, std::size_t from) {
    // `end` moves only past visible characters, so inner spaces stay, and a rest of nothing but
    // space gives `from`.
    std::size_t end = from;
    for (std::size_t at = from; at < text.size();) {
        if (!isSpace(nextCodePoint(text, at))) end = at;
    }
    return end;
}

}  // namespace

bool isBlank(std::string_view text) {
    return firstVisible(text) == text.size();
}

// The result points into `text` and must not outlive its bytes. "  Site  " starts at 2 and ends at
// 6, which leaves four bytes.
std::string_view trimmed(std::string_view text) {
    const std::size_t start = firstVisible(text);
    return text.substr(start, endOfVisible(text, start) - start);
}

}  // namespace brindle
