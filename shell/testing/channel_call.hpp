#pragma once
// Calls a channel method the way the page does, for tests of the method tables.

#include "shell/channel.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace brindle::testing {

// The reply of one call that answers at once: its result, or its failure text.
inline std::expected<Json, std::string> callMethod(const Channel& channel, std::string_view method,
                                                   const Json& params = Json::object()) {
    std::string answer;
    const Json message = {{"id", 1}, {"method", method}, {"params", params}};
    channel.receive(message.dump(), [&](std::string text) { answer = std::move(text); });
    const Json reply = Json::parse(answer);
    if (!reply["ok"].get<bool>()) return std::unexpected(reply["error"].get<std::string>());
    return reply["result"];
}

}  // namespace brindle::testing
