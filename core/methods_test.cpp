/*
 * Checks how a MethodTable hands calls to its methods and how Params turns members of a JSON
 * object into typed values or refusals. The first test registers small lambdas and reaches them by
 * name through callMethod; the second reads one shared object. Refusals are compared as whole
 * texts, so a change of wording fails here.
 */
#include "core/methods.hpp"

#include "core/testing/method_call.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace brindle {
namespace {

using testing::callMethod;

// Yields the bare error side, which compares with a std::expected of any value type whose error is
// a string, so one helper serves the string, number, boolean and Json readers.
std::unexpected<std::string> refused(std::string text) {
    return std::unexpected(std::move(text));
}

TEST(MethodTable, CallsTheMethodOfTheNameAndAnswersForAnyOtherName) {
    MethodTable methods;
    methods.add("echo.params", [](const Json& params, Reply reply) { reply(params); });
    methods.add("echo.fail", [](const Json&, Reply reply) { reply(refused("refused")); });
    EXPECT_EQ(callMethod(methods, "echo.params", {{"text", "hi"}}), Json({{"text", "hi"}}));
    EXPECT_EQ(callMethod(methods, "echo.fail"), refused("refused"));
    EXPECT_EQ(callMethod(methods, "echo.other"), refused("echo.other not implemented"));

    methods.add("echo.params", [](const Json&, Reply reply) { reply(Json("replaced")); });
    EXPECT_EQ(callMethod(methods, "echo.params"), Json("replaced"));
    // The replaced name is listed once, and the order is that of the map's keys, not of adding:
    // echo.fail comes first though it was added second.
    EXPECT_EQ(methods.names(), (std::vector<std::string>{"echo.fail", "echo.params"}));
}

TEST(Params, MembersAreReadAsTheirTypeOrRefusedWithTheTextThePageShows) {
    const std::string over(kMaxTextCharacters + 1, 'x');
    const Json params = {{"text", "hi"},
                         {"number", 2.5},
                         {"flag", false},
                         {"none", nullptr},
                         {"list", {1, "a"}},
                         {"over", over},
                         {"deepOver", {{"name", {over}}}}};
    // The reader keeps a reference, so `params` must outlive it.
    const Params read(params);
    const auto tooLong = [](std::string name) {
        return refused("invalid args: `" + name + "` holds a text longer than 100,000 characters");
    };

    EXPECT_EQ(read.string("text"), "hi");
    EXPECT_EQ(read.string("number"), refused("invalid args: `number` must be a string"));
    EXPECT_EQ(read.string("missing"), refused("invalid args: missing required key missing"));
    EXPECT_EQ(read.string("over"), tooLong("over"));
    EXPECT_EQ(read.content("over"), over);  // a file's content may be any length
    EXPECT_EQ(read.content("none"), refused("invalid args: `none` must be a string"));

    using MaybeText = std::expected<std::optional<std::string>, std::string>;
    EXPECT_EQ(read.optionalString("text"), MaybeText("hi"));
    // Null and a missing key both read as no text; a value of another type, such as the boolean
    // below, is still refused.
    EXPECT_EQ(read.optionalString("none"), MaybeText(std::nullopt));
    EXPECT_EQ(read.optionalString("missing"), MaybeText(std::nullopt));
    EXPECT_EQ(read.optionalString("flag"), refused("invalid args: `flag` must be a string or null"));
    EXPECT_EQ(read.optionalString("over"), tooLong("over"));

    EXPECT_EQ(read.number("number"), 2.5);
    EXPECT_EQ(read.number("text"), refused("invalid args: `text` must be a number"));
    EXPECT_EQ(read.boolean("flag"), false);
    EXPECT_EQ(read.boolean("none"), refused("invalid args: `none` must be a boolean"));

    EXPECT_EQ(read.value("list"), Json({1, "a"}));
    EXPECT_EQ(read.value("none"), Json());
    EXPECT_EQ(read.value("missing"), refused("invalid args: missing required key missing"));
    // The long text sits inside a nested value, yet the refusal names the top-level member that
    // was asked for.
    EXPECT_EQ(read.value("deepOver"), tooLong("deepOver"));
}

}  // namespace
}  // namespace brindle
