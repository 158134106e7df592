#pragma once
// Calls a method of a table the way the channel does once a call is allowed, for tests of the methods; each
// result is kept as the method's reply sample (reply_samples.hpp).

#include "core/methods.hpp"
#include "core/testing/reply_samples.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace brindle::testing {

// The reply of one call: its result, or its failure text; a method that has not answered yet fails.
inline std::expected<Json, std::string> callMethod(const MethodTable& methods, std::string_view method,
                                                   const Json& params = Json::object()) {
    std::optional<std::expected<Json, std::string>> reply;
    methods.call(method, params, [&reply](std::expected<Json, std::string> outcome) { reply = std::move(outcome); });
    if (!reply) return std::unexpected(std::string(method) + " has not answered");
    if (*reply) keepReplySample(method, **reply);
    return *reply;
}

}  // namespace brindle::testing
