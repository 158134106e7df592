/*
 * Turns JSON text into Json trees and back, and reads simple objects straight from their text.
 * parseJson runs a Parser, which keeps its open containers on its own stack and settles member
 * order when an object closes. The writers recurse over the tree, visit members through
 * forEachMember and append to a string the caller supplies. FlatObjectReader builds no tree: it
 * hands out views into the text one member at a time. Parser and reader share the number,
 * whitespace and UTF-8 scanners, so they agree on where a token ends.
 */
#include "core/json_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brindle {
namespace {

// Doubles hold every integer up to 2^53 exactly; beyond that a page number is a rounded double.
constexpr std::int64_t kExactIntegerLimit = std::int64_t{1} << 53;

// Length of the well-formed UTF-8 sequence starting at `i`, or 0 when the bytes there are not one.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
    // Positions past the end read as 0, which is no continuation byte, so a sequence cut off by
    // the end of the text fails the range tests below without separate length checks.
    const auto byte = [&](std::size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
    const auto in = [](unsigned b, unsigned low, unsigned high) { return b >= low && b <= high; };
    const unsigned lead = byte(0);
    if (lead < 0x80) return 1;
    // Leads start at C2 because C0 and C1 could only spell ASCII characters in two bytes, which
    // UTF-8 forbids.
    if (in(lead, 0xC2, 0xDF)) return in(byte(1), 0x80, 0xBF) ? 2 : 0;
    if (in(lead, 0xE0, 0xEF)) {
        // After E0 the second byte starts at A0, since lower ones would encode values that fit in
        // two bytes. After ED it stops at 9F, which shuts out the surrogates U+D800 to U+DFFF.
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = lead == 0xED ? 0x9F : 0xBF;
        return in(byte(1), low, high) && in(byte(2), 0x80, 0xBF) ? 3 : 0;
    }
    if (in(lead, 0xF0, 0xF4)) {
        // After F0 the second byte starts at 90, as lower ones would encode values below U+10000.
        // After F4 it stops at 8F, which caps the result at U+10FFFF.
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
        return in(byte(1), low, high) && in(byte(2), 0x80, 0xBF) && in(byte(3), 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

// A lone UTF-16 surrogate kept in a string as its three-byte form (ED A0..BF 80..BF), or 0.
unsigned loneSurrogateAt(std::string_view s, std::size_t i) {
    if (i + 2 >= s.size() || static_cast<unsigned char>(s[i]) != 0xED) return 0;
    const auto second = static_cast<unsigned char>(s[i + 1]);
    const auto third = static_cast<unsigned char>(s[i + 2]);
    if (second < 0xA0 || second > 0xBF || third < 0x80 || third > 0xBF) return 0;
    // The second byte is A0 to BF, so the result lies in D800 to DFFF and can't be mistaken for
    // the 0 that means none. For ED A0 BD, 0x20 << 6 gives 0x800, and with 0xD000 and 0x3D that
    // makes D83D.
    return 0xD000u | ((second & 0x3Fu) << 6) | (third & 0x3Fu);
}

// How many bytes one U+FFFD replaces at `i`, where no well-formed sequence starts: the longest start of
// a sequence that is cut short, or the single byte (as the page's text decoder counts them).
std::size_t malformedLength(std::string_view s, std::size_t i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    std::size_t expected = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        expected = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        expected = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        expected = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 1;
    }
    // For E2 82 41 the lead expects three bytes, 82 fits and 41 does not, so the length is 2: one
    // U+FFFD stands for both bytes and the 'A' is read on its own. The length is at least 1, so
    // callers that advance by it make progress.
    std::size_t length = 1;
    while (length < expected && i + length < s.size()) {
        const auto next = static_cast<unsigned char>(s[i + length]);
        if (next < low || next > high) break;
        // Only the second byte has a range narrowed by the lead; later continuation bytes may be
        // anything from 80 to BF.
        low = 0x80;
        high = 0xBF;
        ++length;
    }
    return length;
}

// Encodes `cp` as UTF-8 without refusing surrogates. D83D comes out as ED A0 BD, the form
// loneSurrogateAt recognizes, and that is how a lone surrogate survives from readEscape to the
// writer. `cp` must not exceed 0x10FFFF.
void appendCodePoint(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

constexpr std::uint32_t kReplacementCharacter = 0xFFFD;

void appendHexEscape(std::string& out, unsigned unit) {
    constexpr std::string_view hex = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[(unit >> shift) & 0xFu];
}

}  // namespace

void appendJsonStringContent(std::string& out, std::string_view s) {
    // Bytes from `run` up to `i` need no change and are still to be copied; flush copies them in
    // one go. Each branch that writes something in their place must flush before it moves `i` and
    // then set `run` past the bytes it consumed, or text would be lost or written twice.
    std::size_t run = 0;
    std::size_t i = 0;
    const auto flush = [&] { out.append(s.data() + run, i - run); };
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            if (const auto length = utf8SequenceLength(s, i)) {
                i += length;
                continue;
            }
            flush();
            if (const auto surrogate = loneSurrogateAt(s, i)) {
                appendHexEscape(out, surrogate);
                i += 3;
            } else {
                appendCodePoint(out, kReplacementCharacter);
                i += malformedLength(s, i);
            }
            run = i;
            continue;
        }
        flush();
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            // What reaches this case is a control character below 0x20 with no short escape, since
            // bytes from 0x80 on and ordinary ASCII were dealt with above.
            default:
                appendHexEscape(out, c);
                break;
        }
        run = ++i;
    }
    flush();
}

namespace {

void appendString(std::string& out, std::string_view s) {
    out += '"';
    appendJsonStringContent(out, s);
    out += '"';
}

// Number::toString of the page's language for a finite value: shortest round-trip digits, plain
// notation for decimal exponents from -7 to 20, exponent notation with an explicit sign otherwise.
void appendFinite(std::string& out, double value) {
    // Both zeros compare equal to 0, and returning here also means `digits` below starts with a
    // nonzero digit.
    if (value == 0) {
        out += '0';  // also -0
        return;
    }
    // The longest shortest-form output has 17 digits, a point and an exponent such as e-308, about
    // 23 characters, so 32 suffice and the error code need not be looked at.
    std::array<char, 32> buffer{};
    const auto written =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value), std::chars_format::scientific);
    const std::string_view scientific(buffer.data(), static_cast<std::size_t>(written.ptr - buffer.data()));
    const auto e = scientific.find('e');
    // Splits the text into bare digits and an exponent: 1234.5 is written as 1.2345e+03, which
    // gives the digits 12345 and the exponent 3.
    std::string digits;
    for (const char c : scientific.substr(0, e)) {
        if (c != '.') digits += c;
    }
    int exponent = 0;
    auto exponentText = scientific.substr(e + 1);
    const bool negativeExponent = exponentText.front() == '-';
    exponentText.remove_prefix(1);  // to_chars always writes the sign
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    if (negativeExponent) exponent = -exponent;

    if (value < 0) out += '-';
    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1;  // position of the decimal point relative to the digits
    // A whole number, padded with zeros: 100000 has the digit 1 and n = 6, so five zeros follow.
    // 1e20 has n = 21 and is still written out, while 1e21 has n = 22 and falls through to
    // exponent notation.
    if (k <= n && n <= 21) {
        out += digits;
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out.append(digits, 0, static_cast<std::size_t>(n));
        out += '.';
        out.append(digits, static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += digits;
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out.append(digits, 1);
        }
        // The exponent can't be 0 here, because n = 1 is taken by one of the first two branches,
        // so testing for greater than 0 is enough to pick the sign.
        out += exponent > 0 ? "e+" : "e-";
        out += std::to_string(std::abs(exponent));
    }
}

// JSON has no notation for infinity or NaN, so a number that parsed as infinity, such as 1e999, is
// written back as null.
void appendDouble(std::string& out, double value) {
    if (std::isfinite(value)) {
        appendFinite(out, value);
    } else {
        out += "null";
    }
}

// Serves both signed and unsigned values; the std::cmp functions compare them with the limit
// without converting a negative to a huge unsigned number. Beyond 2^53 the value goes through a
// double, so that it prints as the page would hold it: 9007199254740993 is written as
// 9007199254740992.
template <typename Integer>
void appendInteger(std::string& out, Integer value) {
    if (std::cmp_greater(value, kExactIntegerLimit) || std::cmp_less(value, -kExactIntegerLimit)) {
        appendDouble(out, static_cast<double>(value));
        return;
    }
    std::array<char, 24> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), written.ptr);
}

// "0", or 1-9 followed by digits, up to 2^32 - 2: the member names the page's objects list first.
std::optional<std::uint32_t> arrayIndex(std::string_view name) {
    // The largest index has ten digits, so longer names can be turned away at once, and `value`
    // can't overflow 64 bits. "01" is refused because an index has just one spelling.
    if (name.empty() || name.size() > 10 || (name.size() > 1 && name[0] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : name) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 4294967294u) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

bool isArrayIndex(std::string_view name) {
    return arrayIndex(name).has_value();
}

}  // namespace

// Two names that are not indices give false both ways round, so they count as equal and only a
// stable sort keeps their order. Indices compare as numbers: b, 2, a, 10 becomes 2, 10, b, a, with
// 2 before 10.
bool inPageOrder(std::string_view a, std::string_view b) {
    const auto ia = arrayIndex(a);
    const auto ib = arrayIndex(b);
    return ia && (!ib || *ia < *ib);
}

namespace {

// Calls `visit(name, value)` for each member in the page's order.
template <typename Visit>
void forEachMember(const Json& object, Visit visit) {
    const auto& members = object.get_ref<const Json::object_t&>();
    // Without index names the stored order is already the page's order, so the common case needs
    // no sorting and no extra memory.
    if (std::ranges::none_of(members, [](const auto& member) { return isArrayIndex(member.first); })) {
        for (const auto& [name, member] : members) visit(name, member);
        return;
    }
    // Sorts pointers instead of members, which leaves the const object as it is and copies no
    // values. `visit` must not change the object while these pointers are in use.
    std::vector<const Json::object_t::value_type*> ordered;
    for (const auto& member : members) ordered.push_back(&member);
    std::ranges::stable_sort(ordered, [](const auto* a, const auto* b) { return inPageOrder(a->first, b->first); });
    for (const auto* member : ordered) visit(member->first, member->second);
}

void appendScalar(std::string& out, const Json& value) {
    switch (value.type()) {
        case Json::value_t::string:
            appendString(out, value.get_ref<const std::string&>());
            break;
        case Json::value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            break;
        case Json::value_t::number_integer:
            appendInteger(out, value.get<std::int64_t>());
            break;
        case Json::value_t::number_unsigned:
            appendInteger(out, value.get<std::uint64_t>());
            break;
        case Json::value_t::number_float:
            appendDouble(out, value.get<double>());
            break;
        // Null lands here, as does a type with no case above. Arrays and objects must not be
        // passed in, since they would be written as null too.
        default:
            out += "null";
            break;
    }
}

// Writes `value` from the current position, with `depth` being the level of the line it starts on:
// members go at depth + 1 and the closing bracket back at `depth`. Each nested level is one more
// recursive call.
void appendIndented(std::string& out, const Json& value, std::size_t depth) {
    const auto newline = [&](std::size_t level) {
        out += '\n';
        out.append(2 * level, ' ');
    };
    if (value.is_object() && !value.empty()) {
        out += '{';
        bool first = true;
        forEachMember(value, [&](const std::string& name, const Json& member) {
            if (!first) out += ',';
            first = false;
            newline(depth + 1);
            appendString(out, name);
            out += ": ";
            appendIndented(out, member, depth + 1);
        });
        newline(depth);
        out += '}';
    } else if (value.is_array() && !value.empty()) {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first) out += ',';
            first = false;
            newline(depth + 1);
            appendIndented(out, element, depth + 1);
        }
        newline(depth);
        out += ']';
    } else {
        appendJsonText(out, value);
    }
}

std::size_t afterWhitespace(std::string_view text, std::size_t pos) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r'))
        ++pos;
    return pos;
}

// Where a JSON number starting at `pos` ends, or where it stops being one.
struct NumberScan {
    std::size_t end = 0;
    bool valid = false;
    // Tells how the number is spelled, not what it is worth: 1.0 and 1e3 are whole but have this
    // false, and readNumber then sorts them out by value.
    bool integral = true;
};

// Follows the JSON grammar from `pos` and takes the longest match without judging what comes next.
// For 01 it stops after the 0 and calls that valid; the caller then rejects the 1 because it is
// neither a comma nor a close. On a failure `end` is where the grammar broke, which Parser reports
// as the error position. A `pos` at the end of the text gives an invalid scan.
NumberScan scanNumber(std::string_view text, std::size_t pos) {
    NumberScan scan;
    const auto consume = [&](char c) {
        if (pos < text.size() && text[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    };
    const auto digits = [&] {
        const std::size_t from = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
        return pos - from;
    };
    const auto stop = [&](bool valid) {
        scan.end = pos;
        scan.valid = valid;
        return scan;
    };
    consume('-');
    // A leading 0 ends the integer part, so digits are looked for only when there is none.
    if (!consume('0') && digits() == 0) return stop(false);
    if (consume('.')) {
        scan.integral = false;
        if (digits() == 0) return stop(false);
    }
    if (consume('e') || consume('E')) {
        scan.integral = false;
        if (!consume('+')) consume('-');
        if (digits() == 0) return stop(false);
    }
    return stop(true);
}

// from_chars leaves the value alone when it overflows (the page reads infinity) or underflows (zero).
double outOfRange(std::string_view number) {
    // Needs a number that passed scanNumber and that from_chars found out of range. It only has to
    // tell huge from tiny, so it works out the decimal exponent and looks at its sign.
    const bool negative = number.front() == '-';
    if (negative) number.remove_prefix(1);
    long long magnitude = 0;  // decimal exponent of the first significant digit
    const auto e = number.find_first_of("eE");
    const auto mantissa = number.substr(0, e);
    const auto point = mantissa.find('.');
    const auto firstSignificant = mantissa.find_first_of("123456789");
    const auto integerDigits = static_cast<long long>(point == std::string_view::npos ? mantissa.size() : point);
    if (firstSignificant != std::string_view::npos) {
        const auto position = static_cast<long long>(firstSignificant);
        // Right of the point, `position` counts the point itself, so no extra 1 is taken off. In
        // 123 the first digit gives 3 - 0 - 1 = 2, and in 0.001 it gives 1 - 4 = -3, matching 10^2
        // and 10^-3.
        magnitude = position < integerDigits ? integerDigits - position - 1 : integerDigits - position;
    }
    if (e != std::string_view::npos) {
        auto exponentText = number.substr(e + 1);
        const bool negativeExponent = exponentText.front() == '-';
        if (exponentText.front() == '-' || exponentText.front() == '+') exponentText.remove_prefix(1);
        long long exponent = 0;
        const auto parsed = std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
        // An exponent too long for long long would be left at 0 and lose its effect. This value is
        // big enough to settle the sign of `magnitude` unless the mantissa itself runs to about a
        // billion digits.
        if (parsed.ec == std::errc::result_out_of_range) exponent = 1'000'000'000;
        magnitude += negativeExponent ? -exponent : exponent;
    }
    const double result = magnitude > 0 ? HUGE_VAL : 0.0;
    return negative ? -result : result;
}

// Reads one text, once: run() starts from the initial position and empty stack and resets neither.
// Open containers live in `stack_` and not in recursive calls, so nesting in the text does not
// deepen the call stack while parsing.
class Parser {
public:
    Parser(std::string_view text, std::size_t maxDepth) : text_(text), maxDepth_(maxDepth) {}

    std::expected<Json, std::string> run() {
        Json value;
        // Each round reads one value or opens one container. For [1,{"a":2}] the first round
        // pushes the array, the next adds 1 and takes the comma, the third pushes the object and
        // reads the name a, and the last adds 2, closes the object, adds it to the array, closes
        // that and returns.
        for (;;) {
            skipWhitespace();
            if (!readValue(value)) return std::unexpected(error_);
            if (!value.is_discarded()) {
                // A complete value: hand it to its container, closing containers as they end.
                for (;;) {
                    if (stack_.empty()) {
                        skipWhitespace();
                        if (pos_ != text_.size()) return fail("Unexpected content after the value");
                        return value;
                    }
                    auto& frame = stack_.back();
                    frame.add(std::move(value));
                    skipWhitespace();
                    const char close = frame.isObject ? '}' : ']';
                    // A comma commits to another entry, so trailing commas fail: in an object
                    // readMemberName finds no quote, and in an array the next readValue meets the
                    // bracket.
                    if (consume(',')) {
                        if (frame.isObject && !readMemberName(frame)) return std::unexpected(error_);
                        break;
                    }
                    if (!consume(close)) return fail(atEnd() ? "Unexpected end of input" : "Expected ',' or a close");
                    // The result has to be moved out before pop_back, which destroys the frame
                    // that `frame` refers to. The loop then treats the closed container as a value
                    // for the one around it.
                    value = frame.finish();
                    stack_.pop_back();
                }
            }
        }
    }

private:
    // A container still being read. An array fills `array` directly; an object gathers its members
    // in a vector, because their final order is known only once all the names have been seen.
    struct Frame {
        bool isObject = false;
        Json array = Json::array();
        std::vector<std::pair<std::string, Json>> members;
        std::unordered_map<std::string, std::size_t> positions;  // only for large objects
        std::string name;                                        // of the member being read

        void add(Json value) {
            if (!isObject) {
                array.get_ref<Json::array_t&>().push_back(std::move(value));
                return;
            }
            // A repeated name keeps its first position and takes the last value.
            constexpr std::size_t kLinearLimit = 16;
            // Small objects are searched one by one, which needs no hash table. From 16 members
            // on, `positions` takes over so that an object with many names doesn't cost a full
            // scan for each.
            if (members.size() < kLinearLimit) {
                for (auto& [existing, member] : members) {
                    if (existing == name) {
                        member = std::move(value);
                        return;
                    }
                }
            } else {
                // Filled once, on the first add that finds 16 members, with places 0 to 15. The
                // places stay right because members are only appended or overwritten until
                // finish() sorts them.
                if (positions.empty()) {
                    for (std::size_t i = 0; i < members.size(); ++i) positions.emplace(members[i].first, i);
                }
                // One call both looks up and registers the name. The current size is the place the
                // new member is about to get, so this must run before emplace_back, which also
                // moves `name` away.
                const auto [it, inserted] = positions.emplace(name, members.size());
                if (!inserted) {
                    members[it->second].second = std::move(value);
                    return;
                }
            }
            members.emplace_back(std::move(name), std::move(value));
        }

        Json finish() {
            if (!isObject) return std::move(array);
            if (std::ranges::any_of(members, [](const auto& member) { return isArrayIndex(member.first); })) {
                std::ranges::stable_sort(members,
                                         [](const auto& a, const auto& b) { return inPageOrder(a.first, b.first); });
            }
            Json object = Json::object();
            // Appends to the underlying container directly, which does not look for an existing
            // name with each insertion. That relies on add() having kept the names unique and on
            // the sort above having settled their order.
            auto& map = static_cast<Json::object_t::Container&>(object.get_ref<Json::object_t&>());
            map.reserve(members.size());
            for (auto& [memberName, member] : members) map.emplace_back(std::move(memberName), std::move(member));
            return object;
        }
    };

    // Reads a scalar into `value`, or opens a container and leaves `value` discarded. False on an error.
    bool readValue(Json& value) {
        // Expects whitespace to have been skipped already; run() does so before each call.
        if (atEnd()) return failed("Unexpected end of input");
        const char c = text_[pos_];
        if (c == '[' || c == '{') {
            // `stack_` holds the containers already open, so with a limit of 1, [1] is read and
            // [[]] is refused. The test comes before the check for an empty container, which
            // therefore counts as a level just as it does in withinJsonDepth.
            if (stack_.size() >= maxDepth_) return failed("Nesting too deep");
            ++pos_;
            skipWhitespace();
            const char close = c == '[' ? ']' : '}';
            // An empty container is a complete value and gets no frame. Every frame that is pushed
            // must therefore receive at least one entry before its close is accepted.
            if (consume(close)) {
                value = c == '[' ? Json::array() : Json::object();
                return true;
            }
            stack_.emplace_back();
            stack_.back().isObject = c == '{';
            value = Json(Json::value_t::discarded);
            return c == '[' || readMemberName(stack_.back());
        }
        if (c == '"') {
            std::string text;
            if (!readString(text)) return false;
            value = std::move(text);
            return true;
        }
        if (c == '-' || (c >= '0' && c <= '9')) return readNumber(value);
        // Only the word itself is matched. In truex the x is left over, and run() rejects it when
        // it looks for a comma, a close or the end.
        if (consumeWord("true")) {
            value = true;
        } else if (consumeWord("false")) {
            value = false;
        } else if (consumeWord("null")) {
            value = nullptr;
        } else {
            return failed("Unexpected character");
        }
        return true;
    }

    // Leaves the name in the frame until add() uses it, and stops just after the colon. It serves
    // both the first member, from readValue, and those after a comma, from run().
    bool readMemberName(Frame& frame) {
        skipWhitespace();
        if (atEnd() || text_[pos_] != '"') return failed(atEnd() ? "Unexpected end of input" : "Expected a name");
        if (!readString(frame.name)) return false;
        skipWhitespace();
        if (!consume(':')) return failed("Expected ':'");
        return true;
    }

    // Starts on the opening quote. Each round copies a stretch of plain ASCII at once, then
    // handles the one byte that stopped it: the closing quote, an error, a UTF-8 sequence or an
    // escape.
    bool readString(std::string& out) {
        out.clear();
        ++pos_;  // the opening quote
        for (;;) {
            const std::size_t start = pos_;
            while (pos_ < text_.size()) {
                const auto c = static_cast<unsigned char>(text_[pos_]);
                if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
                ++pos_;
            }
            out.append(text_.data() + start, pos_ - start);
            if (atEnd()) return failed("Unterminated string");
            const auto c = static_cast<unsigned char>(text_[pos_]);
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (c < 0x20) return failed("Control character in a string");
            if (c >= 0x80) {
                if (const auto length = utf8SequenceLength(text_, pos_)) {
                    out.append(text_.data() + pos_, length);
                    pos_ += length;
                } else {
                    appendCodePoint(out, kReplacementCharacter);
                    pos_ += malformedLength(text_, pos_);
                }
                continue;
            }
            if (!readEscape(out)) return false;
        }
    }

    bool readEscape(std::string& out) {
        ++pos_;  // the backslash
        if (atEnd()) return failed("Unterminated string");
        const char c = text_[pos_++];
        switch (c) {
            case '"':
                out += '"';
                return true;
            case '\\':
                out += '\\';
                return true;
            case '/':
                out += '/';
                return true;
            case 'b':
                out += '\b';
                return true;
            case 'f':
                out += '\f';
                return true;
            case 'n':
                out += '\n';
                return true;
            case 'r':
                out += '\r';
                return true;
            case 't':
                out += '\t';
                return true;
            case 'u':
                break;
            default:
                return failed("Invalid escape");
        }
        const auto unit = readHex4();
        if (!unit) return failed("Invalid \\u escape");
        std::uint32_t cp = *unit;
        if (cp >= 0xD800 && cp <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
            const std::size_t save = pos_;
            pos_ += 2;
            const auto low = readHex4();
            if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
            } else {
                // Going back lets readString handle the second escape from its backslash, so one
                // that is valid but no low half still yields its own character, and one with bad
                // digits is reported as an error.
                pos_ = save;  // a lone high surrogate; the next escape is read on its own
            }
        }
        appendCodePoint(out, cp);  // lone surrogates keep their three-byte form
        return true;
    }

    // Takes exactly four digits in either case, or gives nothing when fewer characters remain or
    // one is not a hex digit.
    std::optional<std::uint32_t> readHex4() {
        if (pos_ + 4 > text_.size()) return std::nullopt;
        std::uint32_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[pos_++];
            unit <<= 4;
            if (c >= '0' && c <= '9') {
                unit |= static_cast<std::uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                unit |= static_cast<std::uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                unit |= static_cast<std::uint32_t>(c - 'A' + 10);
            } else {
                return std::nullopt;
            }
        }
        return unit;
    }

    bool readNumber(Json& value) {
        const std::size_t start = pos_;
        const auto scanned = scanNumber(text_, pos_);
        pos_ = scanned.end;
        if (!scanned.valid) return failed("Invalid number");
        const std::string_view number = text_.substr(start, pos_ - start);
        // The count includes a minus sign, so the largest value here is 999999999999999. It fits
        // the integer type, and from_chars can't fail on text that scanNumber accepted.
        if (scanned.integral && number.size() <= 15) {  // below 2^53, so exact
            std::int64_t whole = 0;
            std::from_chars(number.data(), number.data() + number.size(), whole);
            value = whole;
            return true;
        }
        const double parsed = jsonNumberValue(number);
        // Whole values become integers however they were spelled, so 1.0 and 1e3 are stored like 1
        // and 1000. The bound keeps the cast within 64 bits and leaves infinity, which equals its
        // own trunc, as a double.
        if (std::trunc(parsed) == parsed && std::fabs(parsed) <= static_cast<double>(kExactIntegerLimit)) {
            value = static_cast<std::int64_t>(parsed);
        } else {
            value = parsed;
        }
        return true;
    }

    void skipWhitespace() { pos_ = afterWhitespace(text_, pos_); }
    bool consume(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool consumeWord(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }
    [[nodiscard]] bool atEnd() const { return pos_ >= text_.size(); }

    // Records the message with the current byte offset and returns false, so that a reader can
    // fail in a single return statement. Call it before `pos_` moves on, or the reported position
    // will be off.
    bool failed(std::string_view what) {
        error_ = "JSON Parse error: " + std::string(what) + " at position " + std::to_string(pos_);
        return false;
    }
    std::unexpected<std::string> fail(std::string_view what) {
        failed(what);
        return std::unexpected(error_);
    }

    // A view only: the caller's text must outlive run(). Strings in the result are copied out of
    // it.
    std::string_view text_;
    std::size_t maxDepth_;
    std::size_t pos_ = 0;
    std::vector<Frame> stack_;
    std::string error_;
};

}  // namespace

std::expected<Json, std::string> parseJson(std::string_view text, std::size_t maxDepth) {
    return Parser(text, maxDepth).run();
}

double jsonNumberValue(std::string_view literal) {
    // Expects a number that scanNumber accepted. Anything from_chars can't read would quietly give
    // 0, as only the out-of-range error is acted on.
    double value = 0;
    const auto result = std::from_chars(literal.data(), literal.data() + literal.size(), value);
    return result.ec == std::errc::result_out_of_range ? outOfRange(literal) : value;
}

JsonNumberAt jsonNumberAt(std::string_view text, std::size_t at) {
    const auto scanned = scanNumber(text, at);
    if (!scanned.valid) return {};
    const std::size_t length = scanned.end - at;
    // For 1e999 followed by a comma this gives length 5 and true. Negative overflow counts as
    // well, because isinf ignores the sign.
    return {length, std::isinf(jsonNumberValue(text.substr(at, length)))};
}

FlatObjectReader::FlatObjectReader(std::string_view text, Text known)
    : text_(text), knownFlat_(known == Text::KnownFlat) {}

// Moves from Start to Members and ends in Flat or NotFlat, after which each call gives nothing.
// Members found before a trouble spot have already been handed out, so a caller must check flat()
// at the end before relying on them. Names and values are views, most of them into the text, which
// has to stay alive.
std::optional<FlatMember> FlatObjectReader::next() {
    if (state_ == State::Start) {
        skipWhitespace();
        if (!consume('{')) return stop(false);
        skipWhitespace();
        if (consume('}')) return stop(true);
        state_ = State::Members;
    } else if (state_ == State::Members) {
        skipWhitespace();
        if (consume('}')) return stop(true);
        if (!consume(',')) return stop(false);
        // The brace test above is not repeated after a comma, so a trailing comma fails when
        // readString finds no quote.
        skipWhitespace();
    } else {
        return std::nullopt;
    }
    FlatMember member;
    if (!readString(member.name)) return stop(false);
    skipWhitespace();
    if (!consume(':')) return stop(false);
    skipWhitespace();
    if (pos_ < text_.size() && text_[pos_] == '"') {
        member.kind = FlatMember::Kind::String;
        if (!readString(member.value)) return stop(false);
        return member;
    }
    // Whatever follows the number is checked on the next call: for {"a":01} this returns 0, and
    // then the 1 is neither a brace nor a comma and the text is not flat.
    if (const auto number = scanNumber(text_, pos_); number.valid) {
        member.kind = FlatMember::Kind::Number;
        member.value = text_.substr(pos_, number.end - pos_);
        pos_ = number.end;
        return member;
    }
    for (const std::string_view literal : {"true", "false", "null"}) {
        if (text_.substr(pos_).starts_with(literal)) {
            member.kind = FlatMember::Kind::Literal;
            // Points at the constant in the list above, not into the text, though the characters
            // are the same.
            member.value = literal;
            pos_ += literal.size();
            return member;
        }
    }
    return stop(false);  // nested, or not JSON
}

bool FlatObjectReader::readString(std::string_view& out) {
    if (!consume('"')) return false;
    const std::size_t start = pos_;
    if (knownFlat_) {  // no escapes, so the next quote closes the string
        // If no quote is found, `pos_` is left at npos. Both callers then go to stop(false), after
        // which next() no longer reads from the text.
        pos_ = text_.find('"', start);
        if (pos_ == std::string_view::npos) return false;
        // The length uses the quote's own position, and the increment then leaves `pos_` just past
        // it.
        out = text_.substr(start, pos_++ - start);
        return true;
    }
    while (pos_ < text_.size()) {
        const auto c = static_cast<unsigned char>(text_[pos_]);
        if (c == '"') {
            out = text_.substr(start, pos_ - start);
            ++pos_;
            return true;
        }
        // An escape makes the raw bytes differ from the text they stand for, so a view can't
        // represent the string and the object is not flat.
        if (c < 0x20 || c == '\\') return false;
        if (c < 0x80) {
            ++pos_;
        } else if (const auto length = utf8SequenceLength(text_, pos_)) {
            pos_ += length;
        } else {
            // Malformed bytes are refused instead of replaced, since parseJson would give U+FFFD
            // there and the view would not match it.
            return false;
        }
    }
    return false;
}

void FlatObjectReader::skipWhitespace() {
    pos_ = afterWhitespace(text_, pos_);
}

bool FlatObjectReader::consume(char c) {
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
}

// `closed` says that the closing brace was just consumed. The object is flat only if nothing but
// whitespace follows it, so {} x ends as NotFlat. The return type lets next() finish with a single
// statement.
std::nullopt_t FlatObjectReader::stop(bool closed) {
    if (closed) skipWhitespace();
    state_ = closed && pos_ == text_.size() ? State::Flat : State::NotFlat;
    return std::nullopt;
}

bool isFlatObject(std::string_view text) {
    FlatObjectReader reader(text);
    // The loop has to run until next() gives nothing, because only then is the state final.
    while (reader.next()) {
    }
    return reader.flat();
}

// With a limit of 1, [1] passes and [[1]] fails, as the inner array is reached with 0 left. A
// scalar passes at any limit, and an empty container still needs one level. The limit also bounds
// the recursion, which stops before entering a level too many.
bool withinJsonDepth(const Json& value, std::size_t maxDepth) {
    if (!value.is_structured()) return true;
    if (maxDepth == 0) return false;
    return std::all_of(value.begin(), value.end(),
                       [&](const Json& member) { return withinJsonDepth(member, maxDepth - 1); });
}

// Adds to whatever `out` already holds and recurses once per level without checking depth, so a
// value that may be deeply nested should pass withinJsonDepth first.
void appendJsonText(std::string& out, const Json& value) {
    if (value.is_object()) {
        out += '{';
        bool first = true;
        forEachMember(value, [&](const std::string& name, const Json& member) {
            if (!first) out += ',';
            first = false;
            appendString(out, name);
            out += ':';
            appendJsonText(out, member);
        });
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first) out += ',';
            first = false;
            appendJsonText(out, element);
        }
        out += ']';
    } else {
        appendScalar(out, value);
    }
}

std::string numberText(double value) {
    // These are sorted out before appendFinite, which needs a finite value. They are spelled as
    // words here, unlike in appendDouble, because the result is display text and not JSON.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    std::string out;
    appendFinite(out, value);
    return out;
}

std::string toJsonText(const Json& value) {
    std::string out;
    appendJsonText(out, value);
    return out;
}

std::string toIndentedJsonText(const Json& value) {
    std::string out;
    appendIndented(out, value, 0);
    return out;
}

}  // namespace brindle
