#pragma once
// Records are ordered JSON objects so that unknown fields survive and member order is kept.

#include <nlohmann/json.hpp>

namespace brindle {
using Json = nlohmann::ordered_json;
}  // namespace brindle
