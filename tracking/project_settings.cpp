#include "tracking/project_settings.hpp"

#include "core/json_text.hpp"
#include "core/records.hpp"
#include "tracking/palette.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace brindle {
namespace {

constexpr std::array<std::string_view, 7> kSettingsFields = {
    "rate", "clientName", "clientAddress", "clientEmail", "invoicePrefix", "defaultWorkDescription", "deposit"};

// The fields whose texts have no reason to be long; the client's address may be as long as any text.
struct FieldLimit {
    std::string_view field;
    TextLimit limit;
};
constexpr std::array<FieldLimit, 5> kFieldLimits = {{
    {"name", kProjectNameLimit},
    {"clientName", {"Client name", kShortTextCharacters}},
    {"clientEmail", {"Client email", kShortTextCharacters}},
    {"invoicePrefix", {"Invoice number prefix", kShortTextCharacters}},
    {"defaultWorkDescription", {"Default work description", kDescriptionCharacters}},
}};

std::optional<TextLimit> limitOf(std::string_view field) {
    const auto it = std::ranges::find(kFieldLimits, field, &FieldLimit::field);
    if (it == kFieldLimits.end()) return std::nullopt;
    return it->limit;
}

bool isNumberField(std::string_view field) {
    return field == "rate" || field == "deposit";
}

bool isSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// The character starting at `at` and its length in bytes; a broken sequence reads as one byte that is no space, so it
// is never trimmed away.
std::pair<char32_t, std::size_t> decodeAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    if (length == 0 || at + length > text.size()) return {0xFFFD, 1};
    char32_t c = static_cast<char32_t>(length == 1 ? lead : lead & (0x7Fu >> length));
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return {0xFFFD, 1};
        c = (c << 6) | (next & 0x3F);
    }
    return {c, length};
}

// The byte offset of the first character that is no space.
std::size_t firstVisible(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto [c, length] = decodeAt(text, at);
        if (!isSpace(c)) break;
        at += length;
    }
    return at;
}

// Just after the last character, from `from` on, that is no space.
std::size_t endOfVisible(std::string_view text, std::size_t from) {
    std::size_t end = from;
    for (std::size_t at = from; at < text.size();) {
        const auto [c, length] = decodeAt(text, at);
        at += length;
        if (!isSpace(c)) end = at;
    }
    return end;
}

bool isDecimalSyntax(std::string_view text) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const auto digits = [&] {
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        return at - start;
    };
    std::size_t mantissa = digits();
    if (at < text.size() && text[at] == '.') {
        ++at;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        if (digits() == 0) return false;
    }
    return at == text.size();
}

// A deposit is money already paid: a negative one would raise what the client owes, and one beyond the
// range of numbers cannot be deducted. Text that is no number at all still stores 0, as it always has.
bool isUnusableDeposit(std::string_view text) {
    std::string_view number = trimmed(text);
    const bool negative = number.starts_with('-');
    if (negative || number.starts_with('+')) number.remove_prefix(1);
    if (number == "Infinity" || number == "NaN") return true;
    if (!isDecimalSyntax(number)) return false;
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Too large, unless the exponent is negative: then it is too small to be anything but 0.
        const auto exponent = number.find_first_of("eE");
        return exponent == std::string_view::npos || number.substr(exponent + 1).front() != '-';
    }
    return negative && value > 0;
}

// Missing, empty text and 0 all show as an empty field; a number that restored data put in a text field shows as the
// page would write it.
std::string fieldText(const Json& project, std::string_view field) {
    if (!project.is_object()) return {};
    const auto it = project.find(field);
    if (it == project.end()) return {};
    if (it->is_string()) return shownProjectField(field, it->get_ref<const std::string&>());
    if (it->is_number()) {
        const double value = it->get<double>();
        return value == 0 || !std::isfinite(value) ? std::string{} : toJsonText(*it);
    }
    return {};
}

}  // namespace

std::string_view newProjectColor(std::size_t projectCount) {
    return projectColors[projectCount % projectColors.size()];
}

bool isBlank(std::string_view text) {
    return firstVisible(text) == text.size();
}

std::string_view trimmed(std::string_view text) {
    const std::size_t start = firstVisible(text);
    return text.substr(start, endOfVisible(text, start) - start);
}

double readDecimal(std::string_view text) {
    std::string_view number = trimmed(text);
    if (!isDecimalSyntax(number)) return 0;
    if (number.front() == '+') number.remove_prefix(1);  // from_chars takes no plus sign
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    return error == std::errc{} && end == number.data() + number.size() && std::isfinite(value) ? value : 0;
}

std::expected<Json, std::string> settingsChange(std::string_view field, std::string_view text) {
    if (std::ranges::find(kSettingsFields, field) == kSettingsFields.end()) {
        return std::unexpected("invalid args: `field` must be a project settings field");
    }
    if (field == "deposit" && isUnusableDeposit(text)) return std::unexpected(std::string(kDepositRefusal));
    Json change = Json::object();
    change[std::string(field)] = isNumberField(field) ? Json(readDecimal(text)) : Json(text);
    return change;
}

std::optional<std::string> projectFieldTooLong(std::string_view field, std::string_view text) {
    const auto limit = limitOf(field);
    return limit ? tooLongMessage(text, *limit) : std::nullopt;
}

std::optional<std::string> projectFieldsTooLong(const Json& fields) {
    for (const auto& [field, value] : fields.items()) {
        if (!value.is_string()) continue;
        if (auto message = projectFieldTooLong(field, value.get_ref<const std::string&>())) return message;
    }
    return std::nullopt;
}

std::string shownProjectField(std::string_view field, std::string_view text) {
    const auto limit = limitOf(field);
    return shownText(text, limit ? limit->most : kMaxTextCharacters);
}

Json settingsFormView(const Json& project) {
    Json view = {{"name", shownProjectField("name", ProjectRecord(project).name())}};
    for (const auto field : kSettingsFields) view[std::string(field)] = fieldText(project, field);
    return view;
}

std::optional<std::string> addProjectNamed(TimeTracker& tracker, std::string_view name) {
    if (isBlank(name)) return std::nullopt;
    return tracker.onProjectAdd(name, newProjectColor(tracker.projects().size()));
}

void renameProject(TimeTracker& tracker, std::string_view id, std::string_view editedName) {
    if (isBlank(editedName)) return;
    tracker.onProjectUpdate(id, Json{{"name", trimmed(editedName)}});
}

}  // namespace brindle
