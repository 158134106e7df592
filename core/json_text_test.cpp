/*
 * Checks the JSON writer, the parser, the flat object reader and the depth check, first against
 * tables of expected texts and then against node. The differential test draws values from a seeded
 * generator, hands them to node in an encoding that loses no bit, and compares what both sides
 * write as hex, one result per line. Results carry no labels, so values and texts must be read
 * back in the order in which they were sent. That test needs a node executable on the path and a
 * writable temporary folder.
 */
#include "core/json_text.hpp"

#include "core/testing/nested_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace brindle {
namespace {

TEST(JsonText, WritesNumbersAsThePageDoes) {
    struct Case {
        Json value;
        std::string_view text;
    };
    // Integers are expected to be written as the double they round to. 9007199254740993 is 2^53 +
    // 1, which no double holds, so it comes out as 9007199254740992; the largest int64 rounds to
    // 2^63 and is written with the shortest digits that identify it, padded with zeros. Negative
    // zero loses its sign, and NaN and the infinities become null.
    const Case cases[] = {
        {75, "75"},
        {75.0, "75"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e21, "1e+21"},
        {1e20, "100000000000000000000"},
        {123456789012345680000.0, "123456789012345680000"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {0.000001, "0.000001"},
        {-0.0, "0"},
        {-1.25, "-1.25"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<std::int64_t>::max(), "9223372036854776000"},
        {std::numeric_limits<std::uint64_t>::max(), "18446744073709552000"},
        {9007199254740993LL, "9007199254740992"},
        {std::nan(""), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(toJsonText(c.value), c.text) << c.text;
}

TEST(JsonText, EscapesOnlyQuoteBackslashAndControls) {
    struct Case {
        std::string value;
        std::string_view text;
    };
    // The control row gives its length because the leading NUL would otherwise end the string; its
    // last byte, 0x7F, is expected to pass unescaped. The last value is split into several
    // literals since a hex escape takes every hex digit after it, so the letters b and c would be
    // swallowed. Its E2 82 is the start of an unfinished three-byte sequence and yields one
    // U+FFFD, not two.
    const Case cases[] = {
        {"say \"hi\" \\ /", R"("say \"hi\" \\ /")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\0\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
        {"é – 😀 \u2028", "\"é – 😀 \u2028\""},
        {"\xED\xA0\xBD!", R"("\ud83d!")"},  // a lone surrogate read from "\ud83d"
        {"a\xFF"
         "b\xE2\x82"
         "c",
         "\"a\uFFFDb\uFFFDc\""},  // not UTF-8: one U+FFFD per broken sequence
    };
    for (const auto& c : cases) EXPECT_EQ(toJsonText(Json(c.value)), c.text) << c.text;
}

TEST(JsonText, IndentsWithTwoSpaces) {
    // Empty containers stay on one line at the top level, and nested ones do too, as the {} and []
    // inside "b" show below.
    EXPECT_EQ(toIndentedJsonText(Json::object()), "{}");
    EXPECT_EQ(toIndentedJsonText(Json::array()), "[]");
    const auto value = *parseJson(R"({"a":"x\"y","b":[1,{},[]],"c":{"d":null}})");
    EXPECT_EQ(
        toIndentedJsonText(value),
        "{\n  \"a\": \"x\\\"y\",\n  \"b\": [\n    1,\n    {},\n    []\n  ],\n  \"c\": {\n    \"d\": null\n  }\n}");
}

TEST(JsonText, ReadsWhatThePageReads) {
    struct Case {
        std::string text;
        std::string_view rewritten;
    };
    // Names that are array indexes come first in ascending order, so "2" precedes "10" although it
    // was read later. "02" is not in canonical form and 4294967295 is one past the largest index,
    // so both keep their place among the ordinary names. A repeated name keeps its first position
    // and takes its last value. An escaped lone surrogate survives, while the same surrogate as
    // raw bytes is invalid UTF-8: C0 AF ED A0 80 gives five U+FFFD, one for each byte.
    const Case cases[] = {
        {" [1, 2.50, -0, 1E2, 0.1e-6] ", "[1,2.5,0,100,1e-7]"},
        {R"({"b":1,"a":2,"b":3})", R"({"b":3,"a":2})"},
        {R"({"z":1,"10":2,"2":3,"02":4,"4294967295":5})", R"({"2":3,"10":2,"z":1,"02":4,"4294967295":5})"},
        {"[1e400,-1e400,1e-400,123456789012345678901234567890]", "[null,null,0,1.2345678901234568e+29]"},
        {R"(["\ud83d\ude00","\ud800x","\udc00\ud800","\u00e9\/"])", R"(["😀","\ud800x","\udc00\ud800","é/"])"},
        {"[\"a\xC0\xAF\xED\xA0\x80z\"]", "[\"a\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDz\"]"},
        {R"("")", R"("")"},
        {"true", "true"},
    };
    for (const auto& c : cases) {
        const auto value = parseJson(c.text);
        // Stops the test here on a refusal, since the next line dereferences the value.
        ASSERT_TRUE(value.has_value()) << c.text << ": " << value.error();
        EXPECT_EQ(toJsonText(*value), c.rewritten) << c.text;
    }
    // The text form cannot tell 75 from 75.0, so the stored type is checked separately.
    EXPECT_TRUE(parseJson("[75]")->at(0).is_number_integer());
}

TEST(JsonText, RefusesWhatThePageRefuses) {
    // Among these, the quoted tab is a raw control character inside a string, which JSON allows
    // only as an escape, and the last rows include complete values followed by further text.
    const std::string_view cases[] = {
        "",      " ",       "01",        "1.",         ".5",      "+1",       "-",   "1e",     "[1,]",
        "[1 2]", "{\"a\"}", "{a:1}",     "{\"a\":1,}", "tru",     "NaN",      "'a'", "\"\t\"", "[1] x",
        "\"abc", "\"\\x\"", "\"\\u12\"", "[",          "{\"a\":", "Infinity", "nul", "[]]",
    };
    for (const auto text : cases) {
        const auto value = parseJson(text);
        EXPECT_FALSE(value.has_value()) << text;
        // error() may be called only when there is no value, so a text accepted by mistake fails
        // the check above without reaching it.
        if (!value) {
            EXPECT_TRUE(value.error().starts_with("JSON Parse error: ")) << value.error();
        }
    }
}

// Whatever the flat reader reads is what the parser reads, and any text it cannot read to its end is left to
// the parser, valid or not.
TEST(JsonText, AFlatObjectReadsAsTheParserReadsIt) {
    // Covers whitespace around each token, repeated names, empty strings, numbers beyond the range
    // of a double, and an integer that a double cannot hold exactly.
    const std::string_view flat[] = {
        R"({})",
        R"( {"id":"1","timeSlot":37,"rate":-0.5e+2,"on":true,"off":false,"none":null} )",
        "{\n\t\"a\" : \"Café ☕ 𝄞\" ,\r\"b\":0}",
        R"({"a":"1","a":2,"b":"","a":"3"})",
        R"({"big":1e400,"tiny":-1e-400,"exact":9007199254740993})",
    };
    for (const auto text : flat) {
        FlatObjectReader reader(text);
        Json read = Json::object();
        // next() yields a repeated name each time it occurs. Assigning through the name lets the
        // last one win, as in the parser: {"a":"1","a":2,"b":"","a":"3"} ends with "a" as "3".
        while (const auto member = reader.next()) {
            read[std::string(member->name)] =
                member->kind == FlatMember::Kind::String   ? Json(std::string(member->value))
                : member->kind == FlatMember::Kind::Number ? Json(jsonNumberValue(member->value))
                                                           : *parseJson(member->value);
        }
        // Asked after next() has run out, so that the answer covers the text up to its end and not
        // just the members read so far.
        EXPECT_TRUE(reader.flat()) << text;
        EXPECT_EQ(read, parseJson(text).value()) << text;
    }
    // Valid and invalid JSON are mixed on purpose: escapes, nested containers and a top-level
    // array or string are good JSON that the flat reader still has to decline, as it must broken
    // syntax and bytes that are not UTF-8.
    const std::string_view notFlat[] = {
        R"({"a":"say \"hi\""})",
        R"({"a\u0062":1})",
        "{\"a\":\"\xFF\"}",
        "{\"a\":\"\xED\xA0\x80\"}",
        R"({"a":[1]})",
        R"({"a":{}})",
        R"([])",
        R"("text")",
        R"({"a":1,})",
        R"({"a":01})",
        R"({"a":tru})",
        R"({"a":1} x)",
        R"({"a":1)",
        R"({"a" 1})",
        "{\"a\":\"\t\"}",
        R"({a:1})",
    };
    for (const auto text : notFlat) EXPECT_FALSE(isFlatObject(text)) << text;
}

TEST(JsonText, DeepNestingIsRefusedWithoutExhaustingTheStack) {
    EXPECT_FALSE(parseJson(std::string(100'000, '[')).has_value());
    // These brackets are balanced, so depth is the sole ground for refusing them; the unclosed
    // text above would be refused at any depth.
    EXPECT_FALSE(parseJson(std::string(100'000, '[') + std::string(100'000, ']')).has_value());
    EXPECT_FALSE(parseJson(std::string(kMaxJsonDepth + 1, '[') + std::string(kMaxJsonDepth + 1, ']')).has_value());
    const auto deepest = parseJson(std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']'));
    ASSERT_TRUE(deepest.has_value());
    // Each level contributes one opening and one closing bracket, so the size shows that no level
    // was lost. It also takes the writer through the deepest value the parser accepts by default.
    EXPECT_EQ(toJsonText(*deepest).size(), 2 * kMaxJsonDepth);
}

// What the reader refuses as too deep is exactly what the depth check refuses, at any limit, and the
// check walks a value far deeper than any recursion would survive.
TEST(JsonText, TheDepthCheckAgreesWithTheReader) {
    struct Case {
        std::string text;
        std::size_t depth;  // of arrays and objects
    };
    // Depth counts the containers on the longest path: in the fourth row these are array, object,
    // array, object, array, hence 5. In the fifth row the deepest branch comes last, after a
    // shallower and a wide one, so a check that looked just at the first branch would miss it.
    const Case cases[] = {
        {"7", 0},
        {"[]", 1},
        {R"({"a":{}})", 2},
        {R"([1,{"a":[2,{"b":[]}]},3])", 5},
        {R"([[[[0]]],{"wide":[1,2,3]},[[[[[["last is deepest"]]]]]]])", 7},
        {std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']'), kMaxJsonDepth},
    };
    for (const auto& c : cases) {
        const Json value = parseJson(c.text).value();
        // Tries one below the depth, the depth itself and one above. Depth 0 has nothing below it,
        // and subtracting 1 from the unsigned value would wrap to a huge limit, so it tries 0
        // twice.
        for (const std::size_t limit : {c.depth - (c.depth > 0 ? 1 : 0), c.depth, c.depth + 1}) {
            const bool fits = c.depth <= limit;
            EXPECT_EQ(withinJsonDepth(value, limit), fits) << c.text.substr(0, 40) << " within " << limit;
            EXPECT_EQ(parseJson(c.text, limit).has_value(), fits) << c.text.substr(0, 40) << " read to " << limit;
        }
    }
    // Built directly rather than parsed, because the parser would refuse a text this deep.
    EXPECT_FALSE(withinJsonDepth(testing::nestedArrays(1'000'000)));
    EXPECT_TRUE(withinJsonDepth(testing::nestedArrays(kMaxJsonDepth)));
}

// ---- Differential test against node's JSON.parse / JSON.stringify ----

// Values go to node in a form that carries every double bit and UTF-16 unit exactly:
// ["n"], ["b",0|1], ["d","<16 hex digits of the IEEE bits>"], ["s","<4 hex digits per UTF-16 unit>"],
// ["a",...elements], ["o",[name,value],...].
constexpr std::string_view kNodeScript = R"JS(
const fs = require("fs");
const [input, output] = process.argv.slice(-2);
const cases = JSON.parse(fs.readFileSync(input, "utf8"));
const decode = (e) => {
  switch (e[0]) {
    case "n": return null;
    case "b": return e[1] === 1;
    case "d": return Buffer.from(e[1], "hex").readDoubleBE(0);
    case "s": { let s = ""; for (let i = 0; i < e[1].length; i += 4) s += String.fromCharCode(parseInt(e[1].slice(i, i + 4), 16)); return s; }
    case "a": return e.slice(1).map(decode);
    case "o": { const o = {}; for (const [k, v] of e.slice(1)) o[decode(k)] = decode(v); return o; }
  }
};
const hex = (text) => Buffer.from(text, "utf8").toString("hex");
const out = [];
for (const c of cases.values) { const v = decode(c); out.push(hex(JSON.stringify(v)), hex(JSON.stringify(v, null, 2))); }
for (const t of cases.texts) {
  let r; try { r = hex(JSON.stringify(JSON.parse(Buffer.from(t, "hex").toString("utf8")))); } catch { r = "error"; }
  out.push(r);
}
fs.writeFileSync(output, out.join("\n"));
)JS";

// Hex keeps each result on one line although indented JSON contains newlines, and lets bytes that
// are not UTF-8 travel inside a JSON file. The casts matter where char is signed: a byte such as
// 0xC3 would otherwise be negative and index outside the digits.
std::string toHex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        out += digits[static_cast<unsigned char>(c) >> 4];
        out += digits[static_cast<unsigned char>(c) & 0xF];
    }
    return out;
}

// UTF-16 units of a string built by the generator below: well-formed UTF-8 plus three-byte lone surrogates.
std::string utf16Hex(const std::string& s) {
    std::string out;
    const auto unit = [&](unsigned u) {
        // Room for the eight hex digits a 32-bit unsigned can need, plus the terminator; the units
        // passed below take four.
        char buffer[9];
        std::snprintf(buffer, sizeof buffer, "%04x", u);
        out += buffer;
    };
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        unsigned cp = 0;
        std::size_t length = 1;
        // The lead byte alone decides the length and nothing is validated, so the string must not
        // end inside a sequence: the continuation bytes are read unchecked.
        if (b < 0x80) {
            cp = b;
        } else if (b < 0xE0) {
            cp = b & 0x1Fu;
            length = 2;
        } else if (b < 0xF0) {
            cp = b & 0x0Fu;
            length = 3;
        } else {
            cp = b & 0x07u;
            length = 4;
        }
        for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
        i += length;
        // Code points above the first plane become a surrogate pair. F0 9F 98 80 decodes to
        // 0x1F600; less 0x10000 that is 0xF600, whose upper bits give D83D and lower ten bits
        // DE00. A lone surrogate such as ED A0 80 decodes to D800 and goes out as that single
        // unit.
        if (cp >= 0x10000) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return out;
}

Json encodeForNode(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return Json::array({"n"});
        case Json::value_t::boolean:
            return Json::array({"b", value.get<bool>() ? 1 : 0});
        case Json::value_t::string:
            return Json::array({"s", utf16Hex(value.get<std::string>())});
        case Json::value_t::array: {
            Json out = Json::array({"a"});
            for (const auto& element : value) out.push_back(encodeForNode(element));
            return out;
        }
        case Json::value_t::object: {
            Json out = Json::array({"o"});
            for (const auto& [name, member] : value.items()) {
                // Members go as a list of pairs, so node inserts them in this value's order and
                // applies its own ordering of names. Json::array is needed: a plain braced list of
                // two arrays that each hold a string and one more element would be taken for an
                // object.
                out.push_back(Json::array({encodeForNode(Json(name)), encodeForNode(member)}));
            }
            return out;
        }
        // Integers land here too and are sent as doubles, the one number type node's side has. The
        // bits are written with the highest digit first, as readDoubleBE expects: 1.0 becomes
        // 3ff0000000000000.
        default: {
            const double number = value.get<double>();
            std::uint64_t bits = 0;
            std::memcpy(&bits, &number, sizeof bits);
            char buffer[17];
            std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(bits));
            return Json::array({"d", buffer});
        }
    }
}

// Produces values from a seeded engine. Choices are made with a remainder instead of a library
// distribution, whose results differ between implementations. Each call advances the shared
// engine, so adding or moving a call changes everything generated after it.
class RandomValues {
public:
    explicit RandomValues(unsigned seed) : random_(seed) {}

    Json value(int depth) {
        // At depth 0 the pick stays below 6, which leaves scalars and ends the recursion. Above
        // that, 6 gives an array and 7 or 8 an object.
        switch (pick(depth > 0 ? 9 : 6)) {
            case 0:
                return nullptr;
            case 1:
                return pick(2) == 1;
            case 2:
                return number();
            case 3:
                // Stays an integer inside Json, so the writer's integer path is tested as well;
                // the difference of two 32-bit draws has either sign.
                return static_cast<std::int64_t>(random_()) - static_cast<std::int64_t>(random_());
            case 4:
            case 5:
                return text();
            case 6: {
                Json array = Json::array();
                for (auto n = pick(5); n > 0; --n) array.push_back(value(depth - 1));
                return array;
            }
            default: {
                Json object = Json::object();
                // Names come from a short list, so draws can repeat; a repeat overwrites the
                // earlier member and the object ends up smaller than n.
                for (auto n = pick(6); n > 0; --n) object[name()] = value(depth - 1);
                return object;
            }
        }
    }

    double number() {
        switch (pick(6)) {
            case 0: {  // any bit pattern: subnormals, huge values, NaN and infinities included
                const std::uint64_t bits = (static_cast<std::uint64_t>(random_()) << 32) | random_();
                double d = 0;
                std::memcpy(&d, &bits, sizeof d);
                return d;
            }
            case 1:
                // Amounts with two decimals, from -10000.00 to 9999.99.
                return static_cast<double>(static_cast<int>(random_() % 2000000) - 1000000) / 100.0;
            case 2:
                return std::ldexp(static_cast<double>(random_()), static_cast<int>(pick(140)) - 70);
            case 3:
                // Powers of ten from 1e-25 to 1e24 with either sign, which cross both points where
                // the notation changes, at 1e21 and at 1e-7.
                return std::pow(10.0, static_cast<double>(pick(50)) - 25.0) * (pick(2) ? 1 : -1);
            case 4:
                return static_cast<double>(pick(96)) * 0.25;
            default:
                return (static_cast<double>(random_()) / 7.0) * std::pow(10.0, static_cast<double>(pick(44)) - 22.0);
        }
    }

    std::string text() {
        // The NUL piece is built by count, since a literal would convert to an empty string. The
        // two ED pieces are the lone surrogates D800 and DFFF. When they happen to land next to
        // each other in that order, node sees a valid pair and writes the single character
        // U+103FF, and the writer has to match that.
        static const std::vector<std::string> pieces = {
            "a",
            "Z",
            " ",
            "\"",
            "\\",
            "/",
            "\n",
            "\t",
            "\b",
            "\f",
            "\r",
            std::string(1, '\0'),
            "\x01",
            "\x1f",
            "\x7f",
            "é",
            "ß",
            "–",
            "€",
            "\u2028",
            "\uFFFF",
            "😀",
            "𝄞",
            "\xED\xA0\x80",
            "\xED\xBF\xBF",
            "{",
            "}",
            "[",
            ",",
            ":",
        };
        std::string out;
        for (auto n = pick(12); n > 0; --n) out += pieces[pick(static_cast<unsigned>(pieces.size()))];
        return out;
    }

    std::string name() {
        // "0", "7", "10" and "4294967294" are array indexes, which node moves to the front in
        // ascending order. "01", "-1" and "4294967295" merely look like indexes and keep their
        // insertion order.
        static const std::vector<std::string> names = {"id", "projectId", "day",        "timeSlot",   "x y",
                                                       "é",  "",          "0",          "7",          "10",
                                                       "01", "-1",        "4294967294", "4294967295", "\"q\""};
        return names[pick(static_cast<unsigned>(names.size()))];
    }

    // Gives 0 to n - 1; n must not be 0.
    unsigned pick(unsigned n) { return static_cast<unsigned>(random_() % n); }

private:
    std::mt19937 random_;
};

std::vector<std::string> runNode(const Json& cases) {
    // The process id keeps test processes that run at the same time out of each other's files.
    const auto folder = std::filesystem::temp_directory_path() / ("json_text_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto script = folder / "differential.cjs";
    const auto input = folder / "cases.json";
    const auto output = folder / "results.txt";
    // Both streams are temporaries that close at the end of their statement, so the files are
    // complete before node starts.
    std::ofstream(script) << kNodeScript;
    std::ofstream(input) << cases.dump();
    const auto command = "node " + script.string() + " " + input.string() + " " + output.string();
    // A failure is recorded but does not stop the function; the caller's check of the number of
    // lines then catches missing results.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(output);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::filesystem::remove_all(folder);
    return lines;
}

TEST(JsonText, MatchesNodeOnCraftedAndRandomValues) {
    RandomValues random(20240108);
    std::vector<Json> values = {
        Json::object(),  Json::array(), Json::parse(R"({"a":[],"b":{},"c":[{}]})"),
        Json(0.1 + 0.2), Json(1e21),    Json(1e-7),
        Json(-0.0),      Json(123e-20), Json(std::numeric_limits<double>::denorm_min()),
    };
    for (int i = 0; i < 400; ++i) values.push_back(random.value(4));

    // Texts for JSON.parse: every value written compactly and indented, then the same texts with one
    // byte changed, removed or doubled, which are mostly refused by both sides.
    std::vector<std::string> texts = {"[1.0E+2,-0.0,1e400,-1e-400,0.000001,1e21]", "{\"1\":1,\"0\":2,\"a\":3,\"1\":4}",
                                      "\"\xF0\x9F\x98\"", "\"\xF4\x90\x80\x80\"", "[\"\\uD834\\uDD1E\\uDD1E\"]"};
    for (const auto& value : values) {
        texts.push_back(toJsonText(value));
        texts.push_back(toIndentedJsonText(value));
    }
    static constexpr std::string_view mutations = "[]{}\",:\\ 0123456789.eE+-tfnul\x80\xBF\xC3\xED\xF0";
    // Taken before the loop because the loop appends to texts; without it the mutated texts would
    // be mutated in turn without end.
    const std::size_t originals = texts.size();
    for (std::size_t i = 0; i < originals; ++i) {
        std::string text = texts[i];
        if (text.empty()) continue;
        const auto at = random.pick(static_cast<unsigned>(text.size()));
        switch (random.pick(3)) {
            case 0:
                // May draw the byte that is already there, leaving the text valid. That is
                // harmless, as both sides are still compared.
                text[at] = mutations[random.pick(static_cast<unsigned>(mutations.size()))];
                break;
            case 1:
                text.erase(at, 1);
                break;
            default:
                text.insert(at, 1, text[at]);
                break;
        }
        texts.push_back(text);
    }

    Json cases = {{"values", Json::array()}, {"texts", Json::array()}};
    for (const auto& value : values) cases["values"].push_back(encodeForNode(value));
    for (const auto& text : texts) cases["texts"].push_back(toHex(text));
    const auto results = runNode(cases);
    // Two lines per value come first, compact then indented, followed by one per text. Stopping on
    // a mismatch keeps the indexing below within bounds.
    ASSERT_EQ(results.size(), 2 * values.size() + texts.size());

    std::size_t line = 0;
    for (const auto& value : values) {
        EXPECT_EQ(toHex(toJsonText(value)), results[line++]) << value.dump();
        EXPECT_EQ(toHex(toIndentedJsonText(value)), results[line++]) << value.dump();
    }
    std::size_t refused = 0;
    for (const auto& text : texts) {
        const auto parsed = parseJson(text);
        // Refusals are compared as such and not by their message, since node's wording differs.
        // For accepted texts the rewritten form must match, including how many U+FFFD replace
        // broken bytes.
        const auto ours = parsed ? toHex(toJsonText(*parsed)) : std::string("error");
        if (!parsed) ++refused;
        EXPECT_EQ(ours, results[line++]) << toHex(text);
    }
    EXPECT_GT(refused, 50u);  // the mutations did reach the error paths
}

}  // namespace
}  // namespace brindle
