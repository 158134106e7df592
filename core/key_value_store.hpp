#pragma once
// The persistent text-to-text map that holds every record of the application.

#include "core/record_list.hpp"

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace brindle {

class KeyValueStore {
public:
    template <typename T>
    using Result = std::expected<T, std::string>;

    virtual ~KeyValueStore() = default;
    virtual Result<std::optional<std::string>> get(std::string_view key) = 0;
    // Durable when it returns.
    virtual Result<void> set(std::string_view key, std::string_view value) = 0;
    virtual Result<void> remove(std::string_view key) = 0;
    virtual Result<std::size_t> count() = 0;
    // Stable while nothing changes.
    virtual Result<std::optional<std::string>> key(std::size_t index) = 0;
    virtual Result<void> clear() = 0;

    // A record list under `key`: nothing when the key is absent or empty, or its text is not a JSON array.
    // These go through get and set with the list's JSON text; a store that keeps lists record by record
    // overrides both, so that storing a changed list costs what changed.
    virtual Result<std::optional<RecordList>> getList(std::string_view key);
    virtual Result<void> setList(std::string_view key, const RecordList& list);
};

}  // namespace brindle
