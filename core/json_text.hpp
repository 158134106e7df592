#pragma once
// JSON text exactly as the web page's JSON.parse / JSON.stringify would read and write it, so the
// store and the backup file hold the same bytes the page would have written.

#include "core/json.hpp"

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace brindle {

// Deeper values are refused as unreadable: every later copy, comparison or write stays within the stack.
inline constexpr std::size_t kMaxJsonDepth = 1000;

// Reads JSON text the way JSON.parse does: numbers are doubles (integral ones kept as integers), a number
// too large for a double reads as infinity, lone UTF-16 surrogates from \u escapes survive, invalid UTF-8
// bytes read as U+FFFD, a repeated member keeps its first position and its last value, and members whose
// names are array indices come first in ascending order. The error is a short description.
std::expected<Json, std::string> parseJson(std::string_view text);

// Compact form (JSON.stringify(value)).
std::string toJsonText(const Json& value);
void appendJsonText(std::string& out, const Json& value);

// Two-space indented form (JSON.stringify(value, null, 2)).
std::string toIndentedJsonText(const Json& value);

}  // namespace brindle
