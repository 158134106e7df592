/*
 * Measures UTF-8 text in characters rather than bytes, to refuse or shorten it.
 */
#include "core/text_limits.hpp"

#include <algorithm>

namespace brindle {
namespace {

bool startsCharacter(char byte) {
    // Continuation bytes look like 10xxxxxx, so "é" (C3 A9) counts once.
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

}  // namespace

std::size_t characterCount(std::string_view text) {
    return static_cast<std::size_t>(std::ranges::count_if(text, startsCharacter));
}

std::optional<std::string> tooLongMessage(std::string_view text, TextLimit limit) {
    // Characters never outnumber bytes, so short text skips the count.
    if (text.size() <= limit.most || characterCount(text) <= limit.most) return std::nullopt;
    return std::string(limit.field) + " is too long (at most " + countText(limit.most) + " characters).";
}

std::string shownText(std::string_view text, std::size_t most) {
    if (text.size() <= most) return std::string(text);
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Cuts only where a character starts: "abcd" with most 3 gives "abc…".
        if (startsCharacter(text[at]) && characters++ == most) return std::string(text.substr(0, at)) + "…";
    }
    return std::string(text);
}

std::string countText(std::size_t count) {
    std::string digits = std::to_string(count);
    // Works from the right: 1234567 becomes 1234,567, then 1,234,567.
    for (auto at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

}  // namespace brindle
