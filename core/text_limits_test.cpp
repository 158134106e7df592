/*
 * Pins the length rules for typed and stored texts: a limit counts code points rather than bytes,
 * a text exactly at its limit passes, and one character more is refused or cut. The expected
 * messages also fix the comma style that countText writes on its own.
 */
#include "core/text_limits.hpp"

#include <gtest/gtest.h>

namespace brindle {
namespace {

TEST(TextLimits, MessagesNameTheFieldAndCountCharactersNotBytes) {
    const std::string accented = [] {
        std::string text;
        for (int i = 0; i < 1'000; ++i) text += "\xC3\xA9";  // 2,000 bytes, 1,000 characters
        return text;
    }();
    EXPECT_EQ(tooLongMessage(std::string(1'000, 'x'), kProjectNameLimit), std::nullopt);
    // This text is twice as long in bytes as the limit, so counting bytes would refuse it.
    EXPECT_EQ(tooLongMessage(accented, kProjectNameLimit), std::nullopt);
    EXPECT_EQ(tooLongMessage(std::string(1'001, 'x'), kProjectNameLimit),
              "Project name is too long (at most 1,000 characters).");
    EXPECT_EQ(tooLongMessage(accented + "x", kProjectNameLimit),
              "Project name is too long (at most 1,000 characters).");
    EXPECT_EQ(tooLongMessage(std::string(10'001, 'x'), kDescriptionLimit),
              "Description is too long (at most 10,000 characters).");
}

TEST(TextLimits, ALongerTextIsShownCutAtACharacterWithAnEllipsis) {
    // The cut falls after a whole code point and the ellipsis comes on top of `most`, so "abcd" at
    // 3 gives four characters. At 0 an empty text stays empty, while "a" leaves only the ellipsis.
    const struct {
        std::string text;
        std::size_t most;
        std::string shown;
    } cases[] = {
        {"abc", 3, "abc"},
        {"abcd", 3, "abc…"},
        {"", 0, ""},
        {"a", 0, "…"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 3, "\xC3\xA9\xC3\xA9\xC3\xA9"},  // 6 bytes, 3 characters
        {"\xC3\xA9\xC3\xA9\xC3\xA9x", 2, "\xC3\xA9\xC3\xA9…"},
        {"ab\xF0\x9F\x98\x80" + std::string("cd"), 3, "ab\xF0\x9F\x98\x80…"},
        {std::string(99'999, 'n'), 1'000, std::string(1'000, 'n') + "…"},
    };
    for (const auto& c : cases) EXPECT_EQ(shownText(c.text, c.most), c.shown) << c.text.substr(0, 20) << " " << c.most;
}

TEST(TextLimits, CountsAreWrittenWithThousandsCommas) {
    const std::pair<std::size_t, std::string_view> cases[] = {
        {0, "0"}, {999, "999"}, {1'000, "1,000"}, {10'000, "10,000"}, {100'000, "100,000"}, {1'234'567, "1,234,567"}};
    for (const auto& [count, text] : cases) EXPECT_EQ(countText(count), text);
}

}  // namespace
}  // namespace brindle
