#pragma once
// The persistent text-to-text map that holds every record of the application.

#include "core/record_list.hpp"

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brindle {

class KeyValueStore {
public:
    template <typename T>
    using Result = std::expected<T, std::string>;
    // Keys with their values, in the store's key order.
    using Entries = std::vector<std::pair<std::string, std::string>>;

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

    // Empties the store and stores `entries` in their order. An entry that cannot be stored is left out
    // and listed with its failure; a failure of the whole is the error. A store that can do it in one
    // transaction overrides this, so that a failure of the whole leaves the old content; this one clears,
    // then sets each entry.
    virtual Result<Entries> replaceAll(const Entries& entries);

    // A function that reads every key with its value as they stand when it runs. A store whose reading
    // is safe from another thread returns one that may run on a worker; this one reads at once and the
    // function hands over what was read.
    virtual std::function<Result<Entries>()> snapshotReader();
};

}  // namespace brindle
