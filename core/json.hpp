#pragma once
// Records are ordered JSON objects so that unknown fields survive and member order is kept.

#include <nlohmann/json.hpp>

#include <string_view>

namespace brindle {
using Json = nlohmann::ordered_json;

// The member `name` of a record; nothing when it has none or is no object.
[[nodiscard]] inline const Json* findMember(const Json& record, std::string_view name) {
    if (!record.is_object()) return nullptr;
    const auto it = record.find(name);
    return it == record.end() ? nullptr : &*it;
}
}  // namespace brindle
