/*
 * Checks decoding, lossy decoding, encoding and trimming against literal texts, many of them
 * malformed. Decoding is tested through decodeAll, whose list shows both the values returned and
 * how far each call moved the offset.
 */
#include "core/utf8.hpp"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace brindle {
namespace {

using namespace std::string_view_literals;

std::vector<char32_t> decodeAll(std::string_view text) {
    std::vector<char32_t> out;
    // The loop has no step of its own: nextCodePoint moves `i`.
    for (std::size_t i = 0; i < text.size();) out.push_back(nextCodePoint(text, i));
    return out;
}

TEST(Utf8, DecodesEveryLengthAndReplacesEachMalformedSequenceOnce) {
    // The number of replacements follows how far a broken sequence got. E2 82 is a valid start and
    // gives one U+FFFD, whereas A0 cannot follow ED, so ED, A0 and 80 are each replaced on their
    // own.
    struct Case {
        std::string_view text;
        std::vector<char32_t> expected;
    } const cases[] = {
        {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {U'a', 0xE9, 0x20AC, 0x1F600}},
        {"\xC3", {replacementCharacter}},                                                      // truncated at the end
        {"\xE2\x82x", {replacementCharacter, U'x'}},                                           // cut short by ASCII
        {"\xC0\xAF", {replacementCharacter, replacementCharacter}},                            // overlong "/"
        {"\xED\xA0\x80", {replacementCharacter, replacementCharacter, replacementCharacter}},  // surrogate
        {"\xFF", {replacementCharacter}},
        {"\xF4\x90\x80\x80", {replacementCharacter, replacementCharacter, replacementCharacter, replacementCharacter}},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeAll(c.text), c.expected);
}

TEST(Utf8, LossyDecodingKeepsWellFormedTextAndReplacesTheRest) {
    // The sv suffix keeps the literal's full length; as a plain C string it would end at the
    // embedded zero byte.
    EXPECT_EQ(decodeUtf8Lossy("a\xC3\xA9\0b\xF0\x9F\x98\x80"sv), "a\xC3\xA9\0b\xF0\x9F\x98\x80"sv);
    // After "x" come four replacements: one for FF and three for ED A0 80.
    EXPECT_EQ(decodeUtf8Lossy("\xE2\x82x\xFF\xED\xA0\x80"), "\uFFFDx\uFFFD\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(decodeUtf8Lossy("\xF0\x9F\x98"), "\uFFFD");
}

TEST(Utf8, EncodingRoundTripsThroughDecoding) {
    // Covers the one- to four-byte forms. U+FFFD is also a valid character of three bytes, so it
    // has to survive like the others.
    for (char32_t codePoint :
         {U'A', char32_t{0xE9}, char32_t{0x141}, char32_t{0x6771}, char32_t{0xFFFD}, char32_t{0x10FFFF}}) {
        std::string text;
        appendUtf8(text, codePoint);
        EXPECT_EQ(decodeAll(text), std::vector<char32_t>{codePoint});
    }
}

TEST(Utf8, WhiteSpaceIsTrimmedAndBlankTextIsRecognised) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"  Site  ", "Site", false},
        {"\t\n Site\r\n", "Site", false},
        {"\u00a0\u3000Ünïcode Naïve\u2003\ufeff", "Ünïcode Naïve", false},
        {"a  b", "a  b", false},
        {"", "", true},
        {"   ", "", true},
        {"\u00a0\u2028\u202f", "", true},
        {"\xff  ", "\xff", false},  // a broken byte is text, not space
        {"  \xe2\x80", "\xe2\x80", false},
        {"שלום 🎉 ", "שלום 🎉", false},
    };
    for (const auto& [text, trimmedText, blank] : cases) {
        EXPECT_EQ(trimmed(text), trimmedText) << text;
        EXPECT_EQ(isBlank(text), blank) << text;
    }
}

}  // namespace
}  // namespace brindle
