/*
 * Drives the call channel with raw message text and checks the JSON that comes back, with no
 * window or web page. EchoChannel pairs a method table with a channel over it, and its call() is
 * the path every test but the last takes: text in, one reply out, parsed for comparison. The tests
 * go from dispatch and refusals to the limits on depth, numbers, broken text and length. The last
 * one runs the other way, from a CSV export through the channel as event sink to the text posted
 * to a page.
 */
#include "shell/channel.hpp"

#include "core/records.hpp"
#include "core/testing/fakes.hpp"
#include "core/testing/memory_store.hpp"
#include "invoicing/csv_exports.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brindle {
namespace {

// A channel that permits echo.say and echo.later, over a table that holds echo.say and echo.unlisted.
struct EchoChannel {
    // Runs after `channel` is built over the still empty table. The methods added here are found
    // all the same, because the channel keeps a reference to the table and no copy.
    EchoChannel() {
        methods.add("echo.say", [](const Json& params, Reply reply) {
            auto text = Params(params).string("text");
            if (!text) return reply(std::unexpected(text.error()));
            reply(Json(*text));
        });
        // Registered but absent from the permission set, so a call must be refused before this
        // handler runs; were it reached, the result would be "called".
        methods.add("echo.unlisted", [](const Json&, Reply reply) { reply(Json("called")); });
    }

    // The reply to `message`, which must come exactly once.
    Json call(std::string_view message) const {
        // The lambda below writes to these locals by reference, so a method called through here
        // must reply before receive() returns.
        std::string answer;
        int replies = 0;
        channel.receive(message, [&](std::string text) {
            answer = std::move(text);
            ++replies;
        });
        EXPECT_EQ(replies, 1) << message;
        return Json::parse(answer);
    }

    // Must stay declared before `channel`, which refers to it: members are destroyed in reverse
    // order, so the table outlives the channel.
    MethodTable methods;
    Channel channel{
        PermissionSet{"main-capability", "Capability for the main window", "main", {"echo.say", "echo.later"}},
        methods};
};

TEST(Channel, DispatchesPermittedMethods) {
    const EchoChannel channel;
    const auto reply = channel.call(R"({"id":7,"method":"echo.say","params":{"text":"hi"}})");
    EXPECT_EQ(reply, Json::parse(R"({"id":7,"ok":true,"result":"hi"})"));
}

TEST(Channel, RefusesBadMessagesWithAnErrorReply) {
    const EchoChannel channel;
    struct Case {
        std::string_view message;
        std::string_view errorStart;
    };
    // The rows follow the checks a call passes: the message's shape, permission, registration,
    // then the method's reading of its params. echo.unlisted is registered but not permitted, so
    // it is "not allowed"; echo.later is permitted but not registered, so it is "not implemented".
    // The last row states its length of 10 because a view made from the literal alone would end at
    // the NUL, after 8 characters.
    const Case cases[] = {
        {"not json", "malformed message"},
        {"[1,2]", "malformed message"},
        {R"({"method":"echo.say"})", "malformed message"},
        {R"({"id":"1","method":"echo.say"})", "malformed message"},
        {R"({"id":1})", "malformed message"},
        {R"({"id":1,"method":5})", "malformed message"},
        {R"({"id":1,"method":"echo.say","params":[]})", "malformed message"},
        {R"({"id":1,"method":"fs.removeEverything"})", "fs.removeEverything not allowed"},
        {R"({"id":1,"method":"echo.unlisted"})", "echo.unlisted not allowed"},
        {R"({"id":1,"method":"echo.later"})", "echo.later not implemented"},
        {R"({"id":1,"method":"echo.say","params":{}})", "invalid args: missing required key text"},
        {R"({"id":1,"method":"echo.say","params":{"text":3}})", "invalid args: `text` must be a string"},
        {std::string_view("{\"id\":1,\0}", 10), "malformed message"},
    };
    for (const auto& c : cases) {
        const auto reply = channel.call(c.message);
        EXPECT_FALSE(reply["ok"].get<bool>()) << c.message;
        EXPECT_TRUE(reply["error"].get<std::string>().starts_with(c.errorStart)) << reply["error"];
    }
}

// The brackets balance, so the text is valid JSON at any depth and only the nesting can get it
// refused. nested(999) reaches 1,001 levels, one over the limit.
std::string nested(std::size_t depth) {
    return R"({"id":9,"method":"echo.say","params":{"text":"hi","deep":)" + std::string(depth, '[') +
           std::string(depth, ']') + "}}";
}

TEST(Channel, AnswersTheIdOfACallNestedAtAnyDepth) {
    const EchoChannel channel;
    // The call object and its params take two levels; the store keeps up to 1,000.
    EXPECT_EQ(channel.call(nested(998)), Json::parse(R"({"id":9,"ok":true,"result":"hi"})"));
    for (const std::size_t depth : {999u, 50'000u, 1'000'000u}) {
        const auto reply = channel.call(nested(depth));
        EXPECT_EQ(reply["id"], 9) << depth;
        EXPECT_EQ(reply["error"], "malformed message: nested deeper than 1000 levels") << depth;
    }
    // Unclosed: not JSON at all, so there is no id to answer.
    const auto unclosed = channel.call(R"({"id":1,"method":"echo.say","params":{"text":)" + std::string(100000, '['));
    EXPECT_EQ(unclosed["id"], nullptr);
    EXPECT_FALSE(unclosed["ok"].get<bool>());
}

// JSON.parse reads such a number as infinity, which no JSON text can carry back: the call is refused, but
// answered to its id so the page's promise settles.
TEST(Channel, AnswersTheIdOfACallHoldingANumberBeyondTheRangeOfADouble) {
    const EchoChannel channel;
    // The number is named as the page spelled it, hence 1E+400, and of two bad ones the first in
    // the text is named. A bad number also wins over a wrong type: `text` as 1e400 is not reported
    // as a missing string. The last row is a 1 with 309 zeros, over the largest double (about
    // 1.8e308) without any exponent; its error keeps the first 200 characters, the 1 and 199
    // zeros, and adds "...".
    const struct {
        std::string params;
        std::string number;  // as the error names it
    } refused[] = {
        {R"({"text":"hi","rate":1e999})", "1e999"},
        {R"({"text":"hi","rate":-1e999})", "-1e999"},
        {R"({"text":1e400})", "1e400"},
        {R"({"text":"hi","fields":{"deposit":[0,1E+400]}})", "1E+400"},
        {R"({"text":"hi","from":1e400,"count":-1e999})", "1e400"},
        {R"({"text":"hi","n":1)" + std::string(309, '0') + "}", "1" + std::string(199, '0') + "..."},
    };
    for (const auto& c : refused) {
        const std::string message = R"({"id":12,"method":"echo.say","params":)" + c.params + "}";
        EXPECT_EQ(channel.call(message),
                  (Json{{"id", 12},
                        {"ok", false},
                        {"error", "invalid args: the number " + c.number + " is beyond the range of numbers"}}))
            << c.params;
    }
    // Outside the params too; in the id itself there is no id to answer.
    EXPECT_EQ(channel.call(R"({"id":13,"method":"echo.say","params":{"text":"hi"},"sent":1e999})")["id"], 13);
    // Here the id check answers instead of the range check, and the reply's id is null.
    const auto noId = channel.call(R"({"id":1e999,"method":"echo.say","params":{"text":"hi"}})");
    EXPECT_EQ(noId["id"], nullptr);
    EXPECT_EQ(noId["error"], "malformed message: \"id\" must be an integer");
    // Within the range, below it (zero), or inside a text: read as usual.
    for (const std::string_view params :
         {R"({"text":"1e999","n":1e308})", R"({"text":"1e999","n":-1e-999})", R"({"n":[1.5e307,-0],"text":"1e999"})"}) {
        // -1e-999 is too small for a double and reads as zero, which is no ground for refusal, and
        // 1.5e307 is still in range. The text "1e999" in each row shows that digits inside a
        // string are not judged as a number.
        const std::string message = R"({"id":14,"method":"echo.say","params":)" + std::string(params) + "}";
        EXPECT_EQ(channel.call(message), Json::parse(R"({"id":14,"ok":true,"result":"1e999"})")) << params;
    }
}

TEST(Channel, ReadsLoneSurrogatesAndBrokenBytesAsReplacementCharacters) {
    const EchoChannel channel;
    // In the raw literals the backslashes reach the channel as JSON escapes; "bad \xFF byte" holds
    // the byte itself. EF BF BD is the replacement character U+FFFD in UTF-8. Two high surrogates
    // in a row give two of them, while D83D with DE00 is a proper pair and gives one character. An
    // escaped backslash before ud800 starts no escape, and an escaped quote does not end the
    // string.
    const struct {
        std::string_view text;  // the JSON string's text, between its quotes
        std::string_view read;
    } cases[] = {
        {R"(Caf\ud800)", "Caf\xEF\xBF\xBD"},
        {R"(\udc00x)", "\xEF\xBF\xBDx"},
        {R"(\ud800\ud800)", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {R"(\uD83D\uDE00 pair)", "\xF0\x9F\x98\x80 pair"},
        {R"(\\ud800 is no escape)", "\\ud800 is no escape"},
        {R"(quote \" then \ud800)", "quote \" then \xEF\xBF\xBD"},
        {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
    };
    for (const auto& c : cases) {
        // Joined by hand rather than dumped from a Json, which would escape the backslashes again
        // and so never send the escapes under test.
        const std::string message = R"({"id":4,"method":"echo.say","params":{"text":")" + std::string(c.text) + "\"}}";
        EXPECT_EQ(channel.call(message), (Json{{"id", 4}, {"ok", true}, {"result", std::string(c.read)}})) << c.text;
    }
}

TEST(Channel, RefusesTextsLongerThanAHundredThousandCharactersAndEchoesNoLongName) {
    EchoChannel channel;
    std::string copied;
    // echo.later is already permitted, so adding it to the table is enough to make it callable. It
    // reads `fields` with value() and `content` with content(), to set the limited reader beside
    // the unlimited one.
    channel.methods.add("echo.later", [&copied](const Json& params, Reply reply) {
        auto fields = Params(params).value("fields");
        auto content = Params(params).content("content");
        if (!fields) return reply(std::unexpected(fields.error()));
        if (!content) return reply(std::unexpected(content.error()));
        copied = *content;
        reply(Json(nullptr));
    });
    // Twice the limit in bytes but exactly at it in characters, so a check that counted bytes
    // would refuse it.
    std::string accented;
    for (int i = 0; i < 100'000; ++i) accented += "\xC3\xA9";  // 200,000 bytes, 100,000 characters
    const std::string longest(100'000, 'x'), over = longest + "x";
    const auto echo = [&](const std::string& text) {
        return channel.call(Json{{"id", 1}, {"method", "echo.say"}, {"params", {{"text", text}}}}.dump());
    };
    EXPECT_EQ(echo(longest)["result"], longest);
    EXPECT_EQ(echo(accented)["result"], accented);
    EXPECT_EQ(echo(over)["error"], "invalid args: `text` holds a text longer than 100,000 characters");

    const auto later = [&](const Json& fields, const std::string& content) {
        return channel.call(
            Json{{"id", 2}, {"method", "echo.later"}, {"params", {{"fields", fields}, {"content", content}}}}.dump());
    };
    const std::string refusedFields = "invalid args: `fields` holds a text longer than 100,000 characters";
    // The limit holds at any depth of a structured value, here in an array inside two objects, and
    // the next check shows that it holds for object keys too.
    EXPECT_EQ(later(Json{{"name", {{"deeper", Json::array({over})}}}}, "")["error"], refusedFields);
    EXPECT_EQ(later(Json{{over, 1}}, "")["error"], refusedFields);
    // A file's content may be any length.
    const std::string file(3'000'000, 'b');
    EXPECT_TRUE(later(Json{{"name", longest}}, file)["ok"].get<bool>());
    EXPECT_EQ(copied, file);

    // The refusal names the method, as in "fs.removeEverything not allowed", so without a cut this
    // reply would carry all five million characters back.
    const auto refused = channel.call(Json{{"id", 3}, {"method", std::string(5'000'000, 'm')}}.dump());
    EXPECT_LT(refused.dump().size(), 1000u);
}

// A domain object that was handed the channel as its event sink reaches the page through it: an export
// finishing here. The text is what the page's channel client reads; a path with a broken byte still makes
// valid JSON, and events that find no page attached are dropped.
TEST(Channel, SendsAnEventADomainObjectEmitsToTheAttachedPage) {
    EchoChannel echo;
    testing::MemoryStore store;
    testing::RecordingBackupScheduler backup;
    testing::RecordingConsole console;
    testing::InlineBackground background;
    testing::ScriptedDialogs dialogs;
    testing::MemoryFiles files;
    testing::FakeClock clock;
    // Set before model.load() so that the model has one entry to export, which is the "rows":1 in
    // the events below.
    store.set(keys::timeEntries, R"([{"id":"e1","projectId":"p","day":"2024-01-08","timeSlot":36}])");
    AppModel model{store, backup, background, console};
    model.load();
    CsvExports exports{model, dialogs, files, background, clock, console, echo.channel};
    // Queues one answer for the save dialog and runs one export. Each export has to finish before
    // this returns, because the test attaches and detaches the page between calls.
    const auto exportTo = [&](std::string path) {
        dialogs.saveAnswers.push_back(std::optional(std::move(path)));
        exports.run(CsvExportKind::TimeEntries, [](const CsvExportOutcome&) {});
    };

    exportTo("/home/u/before.csv");
    std::vector<std::string> posted;
    echo.channel.attachPage([&posted](const std::string& event) { posted.push_back(event); });
    exportTo("/home/u/t.csv");
    exportTo("/home/u/x\xFF.csv");
    // An empty function detaches the page, so the export after it is written but posts nothing.
    echo.channel.attachPage({});
    exportTo("/home/u/after.csv");

    // Four exports but two events: the first and last ran with no page attached, and a dropped
    // event must not stop the file from being written.
    ASSERT_EQ(files.files.size(), 4u) << "every export was written";
    EXPECT_EQ(posted,
              (std::vector<std::string>{
                  R"({"name":"export.finished","payload":{"kind":"timeEntries","path":"/home/u/t.csv","rows":1}})",
                  "{\"name\":\"export.finished\",\"payload\":{\"kind\":\"timeEntries\",\"path\":\"/home/u/"
                  "x\xEF\xBF\xBD.csv\",\"rows\":1}}",
              }));
}

}  // namespace
}  // namespace brindle
