#pragma once
// JSON text exactly as the web page's JSON.parse / JSON.stringify would read and write it, so the
// store and the backup file hold the same bytes the page would have written.

#include "core/json.hpp"

#include <cstddef>
#include <expected>
#include <optional>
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

// What JSON.parse reads a valid JSON number as: the nearest double, infinity or zero beyond the range.
[[nodiscard]] double jsonNumberValue(std::string_view literal);

// How many characters of `text` from `at` on form a JSON number (0 when none starts there), and whether
// that number is too large for a double: JSON.parse reads it as infinity, which no JSON text can hold.
struct JsonNumberAt {
    std::size_t length = 0;
    bool beyondRange = false;
};
[[nodiscard]] JsonNumberAt jsonNumberAt(std::string_view text, std::size_t at);

// One member of a flat object, as its text holds it.
struct FlatMember {
    enum class Kind { String, Number, Literal };  // a literal is true, false or null
    std::string_view name;
    Kind kind = Kind::Literal;
    std::string_view value;  // a string's bytes between its quotes, or the number or literal as written
};

// Reads an object's members straight from its text, for the shape nearly every stored record has: no member
// holds an array or object, and no name or string holds an escape or malformed UTF-8, so the bytes between
// the quotes are the text JSON.parse would give. Text of any other shape, JSON or not, is not flat; its
// members are read with parseJson.
class FlatObjectReader {
public:
    // `known` when the text was found flat before (isFlatObject): its strings are then not checked again.
    enum class Text { Unchecked, KnownFlat };
    explicit FlatObjectReader(std::string_view text, Text known = Text::Unchecked);
    // The next member in the text's order (a repeated name comes again: its last value is the one that
    // counts), or nothing at the end of the object or where the text stops being flat.
    std::optional<FlatMember> next();
    // Once next() has given nothing: whether the whole text was a flat object.
    [[nodiscard]] bool flat() const { return state_ == State::Flat; }

private:
    enum class State { Start, Members, Flat, NotFlat };
    bool readString(std::string_view& out);
    void skipWhitespace();
    bool consume(char c);
    std::nullopt_t stop(bool closed);

    std::string_view text_;
    bool knownFlat_;
    std::size_t pos_ = 0;
    State state_ = State::Start;
};

[[nodiscard]] bool isFlatObject(std::string_view text);

// Whether `value` nests no more than `maxDepth` arrays and objects. It looks no deeper than that, so a value
// of any depth is checked within the stack before anything copies or writes it.
bool withinJsonDepth(const Json& value, std::size_t maxDepth = kMaxJsonDepth);

// A number as the page's String(value) writes it: 0.25, 100000, 1e+21, 0.30000000000000004, NaN.
std::string numberText(double value);

// The characters between the quotes of `text` written as a JSON string, as JSON.stringify escapes them. Each
// character is escaped on its own, so the escaped texts of two pieces cut at an ASCII character join into the
// escaped text of the whole.
void appendJsonStringContent(std::string& out, std::string_view text);

// Whether member `a` comes before member `b` in the page's objects: array-index names first, in ascending
// order, then the others as they were added (a stable sort by this gives the page's order).
[[nodiscard]] bool inPageOrder(std::string_view a, std::string_view b);

// Compact form (JSON.stringify(value)).
std::string toJsonText(const Json& value);
void appendJsonText(std::string& out, const Json& value);

// Two-space indented form (JSON.stringify(value, null, 2)).
std::string toIndentedJsonText(const Json& value);

}  // namespace brindle
