#pragma once
// The persistent text-to-text map that holds every record of the application.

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
};

}  // namespace brindle
