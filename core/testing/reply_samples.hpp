#pragma once
// Keeps a real reply of each method the tests call, as <folder>/<method>.json, for the page's type check to
// compile against that method's reply type in the page's method table: a reply field renamed on one side only
// then fails the check. The folder is BRINDLE_METHOD_SAMPLES, which ctest sets for the method tests; without it
// nothing is kept. A later reply of the same method replaces the earlier one, unless it shows less of the
// reply's shape (null or an empty list) than a reply kept already.

#include "core/json_text.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brindle::testing {

inline void keepReplySample(std::string_view method, const Json& reply) {
    const char* folder = std::getenv("BRINDLE_METHOD_SAMPLES");
    if (folder == nullptr || *folder == '\0') return;
    const std::filesystem::path target = std::filesystem::path(folder) / (std::string(method) + ".json");
    const bool showsLess = reply.is_null() || (reply.is_array() && reply.empty());
    if (showsLess && std::filesystem::exists(target)) return;
    // Tests run side by side and may answer the same method: each writes a file of its own and moves it in
    // whole, so the check never reads half a reply.
    const std::filesystem::path part = target.string() + "." + std::to_string(::getpid()) + ".part";
    std::filesystem::create_directories(folder);
    if (!(std::ofstream(part, std::ios::binary) << toJsonText(reply))) {
        throw std::runtime_error("cannot write the reply sample " + part.string());
    }
    std::filesystem::rename(part, target);
}

}  // namespace brindle::testing
