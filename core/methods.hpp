#pragma once
// The page's calls as the native side answers them: a table of methods by name, each answering a call's
// parameters with a JSON result or the plain failure text the page receives. How a call arrives, and
// which methods a window may call at all, is the shell's business; the models register here without it.

#include "core/json.hpp"
#include "core/text_limits.hpp"

#include <cstddef>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// A method's answer: a JSON result or the plain failure text the page receives.
using Reply = std::function<void(std::expected<Json, std::string>)>;
// A method must call the reply exactly once, now or later on the main thread.
using Method = std::function<void(const Json& params, Reply reply)>;

class MethodTable {
public:
    // A second method of the same name replaces the first.
    void add(std::string name, Method method);

    // Calls the method `name` with `params`, an object; a name never added answers "<name> not implemented".
    void call(std::string_view name, const Json& params, Reply reply) const;

    // Every name added, in order.
    [[nodiscard]] std::vector<std::string> names() const;

private:
    std::map<std::string, Method, std::less<>> methods_;
};

// Typed access to a call's parameters; failures are the texts the page receives. Texts, and texts
// anywhere inside a value, are at most kMaxTextCharacters long, or the shorter `most` a reader names (an id
// at most kShortTextCharacters); only a file's content is not.
// Rows [from, from + count) of a list the page shows a window of.
struct RowRange {
    std::size_t from = 0;
    std::size_t count = 0;
};

class Params {
public:
    explicit Params(const Json& params) : params_(params) {}
    [[nodiscard]] std::expected<std::string, std::string> string(std::string_view name,
                                                                 std::size_t most = kMaxTextCharacters) const;
    [[nodiscard]] std::expected<std::string, std::string> content(std::string_view name) const;
    [[nodiscard]] std::expected<std::optional<std::string>, std::string> optionalString(
        std::string_view name, std::size_t most = kMaxTextCharacters) const;
    [[nodiscard]] std::expected<double, std::string> number(std::string_view name) const;
    // A whole number from 0 to `most`, such as a row index or a row count.
    [[nodiscard]] std::expected<std::size_t, std::string> wholeNumber(std::string_view name, double most) const;
    // `from` and `count`, at most `mostRows`.
    [[nodiscard]] std::expected<RowRange, std::string> rowRange(double mostRows) const;
    [[nodiscard]] std::expected<bool, std::string> boolean(std::string_view name) const;
    // Present and of any JSON type.
    [[nodiscard]] std::expected<Json, std::string> value(std::string_view name) const;

private:
    const Json& params_;
};

}  // namespace brindle
