#include "shell/channel.hpp"

#include <gtest/gtest.h>

#include <string>

namespace brindle {
namespace {

Channel makeChannel() {
    Channel channel(PermissionSet{"main-capability", "Capability for the main window", "main", {"echo.say", "echo.later"}});
    channel.add("echo.say", [](const Json& params, Reply reply) {
        auto text = Params(params).string("text");
        if (!text) return reply(std::unexpected(text.error()));
        reply(Json(*text));
    });
    return channel;
}

Json call(const Channel& channel, std::string_view message) {
    std::string answer;
    int replies = 0;
    channel.receive(message, [&](std::string text) {
        answer = std::move(text);
        ++replies;
    });
    EXPECT_EQ(replies, 1) << message;
    return Json::parse(answer);
}

TEST(Channel, DispatchesPermittedMethods) {
    const auto channel = makeChannel();
    const auto reply = call(channel, R"({"id":7,"method":"echo.say","params":{"text":"hi"}})");
    EXPECT_EQ(reply, Json::parse(R"({"id":7,"ok":true,"result":"hi"})"));
}

TEST(Channel, RefusesBadMessagesWithAnErrorReply) {
    const auto channel = makeChannel();
    struct Case {
        std::string_view message;
        std::string_view errorStart;
    };
    const Case cases[] = {
        {"not json", "malformed message"},
        {"[1,2]", "malformed message"},
        {R"({"method":"echo.say"})", "malformed message"},
        {R"({"id":"1","method":"echo.say"})", "malformed message"},
        {R"({"id":1})", "malformed message"},
        {R"({"id":1,"method":5})", "malformed message"},
        {R"({"id":1,"method":"echo.say","params":[]})", "malformed message"},
        {R"({"id":1,"method":"fs.removeEverything"})", "fs.removeEverything not allowed"},
        {R"({"id":1,"method":"echo.later"})", "echo.later not implemented"},
        {R"({"id":1,"method":"echo.say","params":{}})", "invalid args: missing required key text"},
        {R"({"id":1,"method":"echo.say","params":{"text":3}})", "invalid args: `text` must be a string"},
        {std::string_view("{\"id\":1,\0}", 10), "malformed message"},
    };
    for (const auto& c : cases) {
        const auto reply = call(channel, c.message);
        EXPECT_FALSE(reply["ok"].get<bool>()) << c.message;
        EXPECT_TRUE(reply["error"].get<std::string>().starts_with(c.errorStart)) << reply["error"];
    }
}

TEST(Channel, SurvivesDeeplyNestedMessages) {
    const auto channel = makeChannel();
    const std::string deep = R"({"id":1,"method":"echo.say","params":{"text":)" + std::string(100000, '[');
    EXPECT_FALSE(call(channel, deep)["ok"].get<bool>());
}

}  // namespace
}  // namespace brindle
