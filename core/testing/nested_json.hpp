#pragma once
// Deeply nested JSON values for tests of the depth limit, built without recursion so that a test can make
// values far deeper than any recursive walk would survive.

#include "core/json.hpp"

#include <cstddef>
#include <string>
#include <utility>

namespace brindle::testing {

// `depth` arrays around 0: [[[0]]] for 3, 0 for none.
inline Json nestedArrays(std::size_t depth) {
    Json value = 0;
    for (std::size_t i = 0; i < depth; ++i) {
        Json outer = Json::array();
        outer.push_back(std::move(value));
        value = std::move(outer);
    }
    return value;
}

// A project record whose "notes" hold arrays nested so that the record is `depth` levels deep.
inline Json projectNested(std::size_t depth, std::string id = "9") {
    Json project = {{"id", std::move(id)}, {"name", "Deep"}, {"color", "blue"}};
    project["notes"] = nestedArrays(depth - 1);
    return project;
}

}  // namespace brindle::testing
