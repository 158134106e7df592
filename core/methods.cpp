/*
 * Keeps a table of named methods and checks the arguments they are called with. A call looks its
 * method up by name and passes on the parameters and the reply, or answers with an error itself
 * when the name is unknown. Methods read their arguments through Params, whose getters return
 * either a typed value or a message naming the argument at fault. Text lengths are limited in
 * characters, not bytes.
 */
#include "core/methods.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace brindle {

void MethodTable::add(std::string name, Method method) {
    // Adding a name again replaces the earlier method.
    methods_.insert_or_assign(std::move(name), std::move(method));
}

void MethodTable::call(std::string_view name, const Json& params, Reply reply) const {
    const auto method = methods_.find(name);
    if (method == methods_.end()) return reply(std::unexpected(std::string(name) + " not implemented"));
    method->second(params, std::move(reply));
}

std::vector<std::string> MethodTable::names() const {
    std::vector<std::string> names;
    for (const auto& [name, method] : methods_) names.push_back(name);
    return names;
}

namespace {

bool tooLong(std::string_view text, std::size_t most = kMaxTextCharacters) {
    // A character takes at least one byte, so a text within the limit in bytes needs no counting.
    // With a limit of 3, "ééé" has 6 bytes, is counted, and passes as 3 characters.
    return text.size() > most && characterCount(text) > most;
}

// Whether any name or text inside `value` is too long. Calls nest at most kMaxJsonDepth levels: deeper ones
// are refused before they reach a method.
bool holdsTooLongText(const Json& value) {
    if (value.is_string()) return tooLong(value.get_ref<const std::string&>());
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            // Names count as well as values, so a long text cannot pass as a key.
            if (tooLong(key) || holdsTooLongText(member)) return true;
        }
    }
    if (value.is_array()) return std::ranges::any_of(value, holdsTooLongText);
    return false;
}

std::expected<const Json*, std::string> member(const Json& params, std::string_view name) {
    const auto it = params.find(std::string(name));
    if (it == params.end()) {
        return std::unexpected("invalid args: missing required key " + std::string(name));
    }
    // Points into params and is valid as long as they are left unchanged.
    return &*it;
}

std::string wrongType(std::string_view name, std::string_view expected) {
    return "invalid args: `" + std::string(name) + "` must be " + std::string(expected);
}

std::string tooLongText(std::string_view name, std::size_t most = kMaxTextCharacters) {
    return "invalid args: `" + std::string(name) + "` holds a text longer than " + countText(most) + " characters";
}

}  // namespace

// Builds on content, which applies no length limit of its own and suits arguments that may be
// long.
std::expected<std::string, std::string> Params::string(std::string_view name, std::size_t most) const {
    auto found = content(name);
    if (found && tooLong(*found, most)) return std::unexpected(tooLongText(name, most));
    return found;
}

std::expected<std::string, std::string> Params::content(std::string_view name) const {
    auto found = member(params_, name);
    if (!found) return std::unexpected(found.error());
    if (!(*found)->is_string()) return std::unexpected(wrongType(name, "a string"));
    return (*found)->get<std::string>();
}

std::expected<std::optional<std::string>, std::string> Params::optionalString(std::string_view name,
                                                                              std::size_t most) const {
    const auto it = params_.find(std::string(name));
    // A missing key and an explicit null both give an empty optional; an empty string remains a
    // value.
    if (it == params_.end() || it->is_null()) return std::optional<std::string>{};
    if (!it->is_string()) return std::unexpected(wrongType(name, "a string or null"));
    if (tooLong(it->get_ref<const std::string&>(), most)) return std::unexpected(tooLongText(name, most));
    return std::optional<std::string>{it->get<std::string>()};
}

std::expected<double, std::string> Params::number(std::string_view name) const {
    auto found = member(params_, name);
    if (!found) return std::unexpected(found.error());
    if (!(*found)->is_number()) return std::unexpected(wrongType(name, "a number"));
    return (*found)->get<double>();
}

std::expected<std::size_t, std::string> Params::wholeNumber(std::string_view name, double most) const {
    const auto value = number(name);
    if (!value) return std::unexpected(value.error());
    // Written as a negated range so that NaN, for which both comparisons are false, is refused.
    // The range is tested before the cast below, which would be undefined for a value that does
    // not fit. 2.5 fails because truncating it gives 2.
    if (!(*value >= 0 && *value <= most) || std::trunc(*value) != *value) {
        return std::unexpected("invalid args: `" + std::string(name) + "` must be a whole number from 0 to " +
                               std::to_string(static_cast<long long>(most)));
    }
    return static_cast<std::size_t>(*value);
}

std::expected<RowRange, std::string> Params::rowRange(double mostRows) const {
    // 1e15 lies below 2^53, so every whole number in the range is exact as a double.
    const auto from = wholeNumber("from", 1e15);
    if (!from) return std::unexpected(from.error());
    const auto count = wholeNumber("count", mostRows);
    if (!count) return std::unexpected(count.error());
    return RowRange{*from, *count};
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
    // The message names the top-level argument, even when the long text sits deep inside it.
    if (holdsTooLongText(**found)) return std::unexpected(tooLongText(name));
    return **found;
}

}  // namespace brindle
