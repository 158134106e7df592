#include "shell/channel.hpp"

#include <cassert>
#include <memory>
#include <utility>

namespace brindle {
namespace {

std::string replyText(const Json& id, const std::expected<Json, std::string>& outcome) {
    Json reply = Json::object();
    reply["id"] = id;
    reply["ok"] = outcome.has_value();
    if (outcome) {
        reply["result"] = *outcome;
    } else {
        reply["error"] = outcome.error();
    }
    // Replies can carry user text with invalid UTF-8 (file names, restored data): replace it.
    return reply.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

Channel::Channel(PermissionSet permissions) : permissions_(std::move(permissions)) {}

void Channel::add(std::string name, Method method) {
    assert(permissions_.methods.contains(name) && "method missing from the permission set");
    methods_.insert_or_assign(std::move(name), std::move(method));
}

void Channel::receive(std::string_view message, std::function<void(std::string)> send) const {
    Json call = Json::parse(message, nullptr, false);
    if (call.is_discarded() || !call.is_object()) {
        send(replyText(nullptr, std::unexpected("malformed message: not a JSON object")));
        return;
    }
    const auto id = call.contains("id") ? call["id"] : Json(nullptr);
    if (!id.is_number_integer()) {
        send(replyText(nullptr, std::unexpected("malformed message: \"id\" must be an integer")));
        return;
    }
    if (!call.contains("method") || !call["method"].is_string()) {
        send(replyText(id, std::unexpected("malformed message: \"method\" must be a string")));
        return;
    }
    const auto& name = call["method"].get_ref<const std::string&>();
    const Json params = call.contains("params") ? call["params"] : Json::object();
    if (!params.is_object()) {
        send(replyText(id, std::unexpected("malformed message: \"params\" must be an object")));
        return;
    }
    if (!permissions_.methods.contains(name)) {
        send(replyText(id, std::unexpected(name + " not allowed. Permissions associated with this command: " +
                                           permissions_.identifier + " does not list it")));
        return;
    }
    const auto method = methods_.find(name);
    if (method == methods_.end()) {
        send(replyText(id, std::unexpected(name + " not implemented")));
        return;
    }
    // A method may answer later; the reply owns what it needs.
    method->second(params, [id, send = std::move(send)](std::expected<Json, std::string> outcome) {
        send(replyText(id, outcome));
    });
}

namespace {

std::expected<const Json*, std::string> member(const Json& params, std::string_view name) {
    const auto it = params.find(std::string(name));
    if (it == params.end()) {
        return std::unexpected("invalid args: missing required key " + std::string(name));
    }
    return &*it;
}

std::string wrongType(std::string_view name, std::string_view expected) {
    return "invalid args: `" + std::string(name) + "` must be " + std::string(expected);
}

}  // namespace

std::expected<std::string, std::string> Params::string(std::string_view name) const {
    auto found = member(params_, name);
    if (!found) return std::unexpected(found.error());
    if (!(*found)->is_string()) return std::unexpected(wrongType(name, "a string"));
    return (*found)->get<std::string>();
}

std::expected<std::optional<std::string>, std::string> Params::optionalString(std::string_view name) const {
    const auto it = params_.find(std::string(name));
    if (it == params_.end() || it->is_null()) return std::optional<std::string>{};
    if (!it->is_string()) return std::unexpected(wrongType(name, "a string or null"));
    return std::optional<std::string>{it->get<std::string>()};
}

std::expected<double, std::string> Params::number(std::string_view name) const {
    auto found = member(params_, name);
    if (!found) return std::unexpected(found.error());
    if (!(*found)->is_number()) return std::unexpected(wrongType(name, "a number"));
    return (*found)->get<double>();
}

std::expected<bool, std::string> Params::boolean(std::string_view name) const {
    auto found = member(params_, name);
    if (!found) return std::unexpected(found.error());
    if (!(*found)->is_boolean()) return std::unexpected(wrongType(name, "a boolean"));
    return (*found)->get<bool>();
}

std::expected<Json, std::string> Params::value(std::string_view name) const {
    auto found = member(params_, name);
    if (!found) return std::unexpected(found.error());
    return **found;
}

}  // namespace brindle
