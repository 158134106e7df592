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
// The store refuses to write them too, so that whatever it writes reads back.
inline constexpr std::size_t kMaxJsonDepth = 1000;

// Reads JSON text the way JSON.parse does: numbers are doubles (integral ones kept as integers), a number
// too large for a double reads as infinity, lone UTF-16 surrogates from \u escapes survive, invalid UTF-8
// bytes read as U+FFFD, a repeated member keeps its first position and its last value, and members whose
// names are array indices come first in ascending order. The error is a short description. More than
// `maxDepth` nested arrays and objects are refused.
std::expected<Json, std::string> parseJson(std::string_view text, std::size_t maxDepth = kMaxJsonDepth);

// Whether `value` nests no more than `maxDepth` arrays and objects. It looks no deeper than that, so a value
// of any depth is checked within the stack before anything copies or writes it.
bool withinJsonDepth(const Json& value, std::size_t maxDepth = kMaxJsonDepth);

// A number as the page's String(value) writes it: 0.25, 100000, 1e+21, 0.30000000000000004, NaN.
std::string numberText(double value);

// Compact form (JSON.stringify(value)).
std::string toJsonText(const Json& value);
void appendJsonText(std::string& out, const Json& value);

// Two-space indented form (JSON.stringify(value, null, 2)).
std::string toIndentedJsonText(const Json& value);

}  // namespace brindle
