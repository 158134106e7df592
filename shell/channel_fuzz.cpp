// libFuzzer target for the call channel: any message gets exactly one reply, a JSON object that says
// whether the call succeeded, and nothing crashes, however deep, long or broken the message is.

#include "shell/channel.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

brindle::MethodTable makeMethods() {
    using namespace brindle;
    MethodTable methods;
    methods.add("echo.say", [](const Json& params, Reply reply) {
        auto text = Params(params).string("text");
        if (!text) return reply(std::unexpected(text.error()));
        reply(Json(*text));
    });
    methods.add("echo.value", [](const Json& params, Reply reply) {
        auto value = Params(params).value("value");
        if (!value) return reply(std::unexpected(value.error()));
        reply(*value);
    });
    return methods;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const brindle::MethodTable methods = makeMethods();
    static const brindle::Channel channel(
        brindle::PermissionSet{"fuzz", "the fuzzed channel", "main", {"echo.say", "echo.value", "echo.missing"}},
        methods);
    int replies = 0;
    std::string answer;
    channel.receive(std::string_view(reinterpret_cast<const char*>(data), size), [&](std::string text) {
        answer = std::move(text);
        ++replies;
    });
    const auto reply = brindle::Json::parse(answer, nullptr, false);
    if (replies != 1 || !reply.is_object() || !reply.contains("ok") || !reply.contains("id")) std::abort();
    return 0;
}
