#pragma once
// How long a text may be: when a call brings it in, and how much of a stored one travels back to the page.
// Names, prefixes and ids have no reason to be long, a description may run to a few paragraphs, and the header
// block and an address are the longest texts anyone types. A stored text beyond its limit (restored from a file,
// or kept from before the limits) stays exactly as stored, but is sent cut, so no reply grows with one field.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brindle {

// Every text a call carries, apart from a file's content.
inline constexpr std::size_t kMaxTextCharacters = 100'000;
// Project names, invoice prefixes, ids, the client's name and e-mail address.
inline constexpr std::size_t kShortTextCharacters = 1'000;
// The description of time entries and a project's default one.
inline constexpr std::size_t kDescriptionCharacters = 10'000;
// A prefix at its limit, then the year, month and sequence that numbering adds.
inline constexpr std::size_t kInvoiceNumberCharacters = kShortTextCharacters + 32;

// A text the user types, as its message names it.
struct TextLimit {
    std::string_view field;
    std::size_t most = 0;
};

inline constexpr TextLimit kProjectNameLimit{"Project name", kShortTextCharacters};
inline constexpr TextLimit kDescriptionLimit{"Description", kDescriptionCharacters};

// Characters as the user counts them: code points, a broken byte counting as one.
[[nodiscard]] std::size_t characterCount(std::string_view text);

// Nothing when `text` is within the limit, else the message shown beside its field, such as
// "Project name is too long (at most 1,000 characters)."
[[nodiscard]] std::optional<std::string> tooLongMessage(std::string_view text, TextLimit limit);

// `text` as the page gets it: whole when it holds at most `most` characters, else its first `most` and "…".
[[nodiscard]] std::string shownText(std::string_view text, std::size_t most);

// "1,000": a limit as messages write it.
[[nodiscard]] std::string countText(std::size_t count);

}  // namespace brindle
