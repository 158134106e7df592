/*
 * Turns the texts typed into a project's settings forms into JSON members, and stored projects
 * back into the texts those forms show. settingsChange sends a field name down one of three paths
 * (billing, e-invoice, or the remaining settings) and returns either a one-member object or a
 * refusal text; it writes nothing itself. Lengths are a separate question: projectFieldTooLong
 * judges them from the same limit table that shownProjectField cuts by, and settingsChange does
 * not consult it. Adding and renaming go through the tracker instead, with their own handling of
 * blank names. No mutable state is kept between calls.
 */
#include "tracking/project_settings.hpp"

#include "core/billing.hpp"
#include "core/json_text.hpp"
#include "core/records.hpp"
#include "core/utf8.hpp"
#include "tracking/palette.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace brindle {
namespace {

// Serves both as the list of names settingsChange accepts and as the loop of settingsFormView, so
// a new entry appears in both. The array size must match the entries: a spare slot would hold an
// empty name, and settingsChange would then accept an empty field.
constexpr std::array<std::string_view, 7> kSettingsFields = {
    "rate", "clientName", "clientAddress", "clientEmail", "invoicePrefix", "defaultWorkDescription", "deposit"};

// A name added here also needs its own branch in billingChange. Without one its text falls through
// to the last case and is read as a number of days.
constexpr std::array<std::string_view, 7> kBillingFields = {
    "currency", "invoiceLanguage", "vatMode", "vatRate", "vatExemptReason", "clientVatId", "paymentTermsDays"};

// Used for accepting changes only; eInvoiceFormView spells out its members itself. In
// eInvoiceChange a name without its own branch is checked as a country code.
constexpr std::array<std::string_view, 3> kEInvoiceFields = {"buyerCountryCode", "buyerReference", "eInvoice"};

// The fields whose texts have no reason to be long; the client's address may be as long as any text.
struct FieldLimit {
    std::string_view field;
    TextLimit limit;
};
// "name" is listed although settingsChange refuses it, because projectFieldTooLong and
// shownProjectField are asked about it too. A field without a row, such as clientAddress, gets no
// too-long message from here and is cut at kMaxTextCharacters when shown.
constexpr std::array<FieldLimit, 8> kFieldLimits = {{
    {"name", kProjectNameLimit},
    {"clientName", {"Client name", kShortTextCharacters}},
    {"clientEmail", {"Client email", kShortTextCharacters}},
    {"invoicePrefix", {"Invoice number prefix", kShortTextCharacters}},
    {"defaultWorkDescription", {"Default work description", kDescriptionCharacters}},
    {"vatExemptReason", {"VAT exemption reason", kDescriptionCharacters}},
    {"clientVatId", {"Client VAT ID", kShortTextCharacters}},
    {"buyerReference", {"Buyer reference", kShortTextCharacters}},
}};

// The length of a VAT ID's number after its country code, without spaces, dots and hyphens.
struct VatIdShape {
    std::string_view country;
    std::size_t shortest;
    std::size_t longest;
};
// Lengths count letters as well as digits after the two-letter prefix. "CHE-123.456.789" becomes
// CH plus "E123456789", which is 10 characters and within 10 to 14. Greek IDs are listed under
// their VAT prefix EL, so one typed with GR is reported as an unknown country.
constexpr std::array<VatIdShape, 31> kVatIdShapes = {{
    {"AT", 9, 9},   {"BE", 10, 10}, {"BG", 9, 10}, {"CH", 10, 14}, {"CY", 9, 9},  {"CZ", 8, 10},  {"DE", 9, 9},
    {"DK", 8, 8},   {"EE", 9, 9},   {"EL", 9, 9},  {"ES", 9, 9},   {"FI", 8, 8},  {"FR", 11, 11}, {"GB", 9, 12},
    {"HR", 11, 11}, {"HU", 8, 8},   {"IE", 8, 9},  {"IT", 11, 11}, {"LT", 9, 12}, {"LU", 8, 8},   {"LV", 11, 11},
    {"MT", 8, 8},   {"NL", 12, 12}, {"NO", 9, 12}, {"PL", 10, 10}, {"PT", 9, 9},  {"RO", 2, 10},  {"SE", 12, 12},
    {"SI", 8, 8},   {"SK", 10, 10}, {"XI", 9, 12},
}};

// Compares ranges rather than calling std::isalnum, which depends on the locale and is undefined
// for negative char values, such as the bytes of non-ASCII text can be.
bool isAsciiAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Changes ASCII letters only; the bytes of multi-byte UTF-8 characters pass through unchanged.
std::string upperCased(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

// Stricter than isDecimalSyntax: no sign, no exponent, and digits on both sides of a point. "7.75"
// and "19" pass; "5.", ".5", "1e1" and "100.001" do not.
bool isTwoDecimalRate(std::string_view text) {
    const auto point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
    const auto allDigits = [](std::string_view part) {
        return std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; });
    };
    // An empty fraction counts as all digits here, so the next line has to tell "5" (no point,
    // accepted) from "5." (a point with nothing after it, refused).
    if (whole.empty() || !allDigits(whole) || !allDigits(fraction)) return false;
    return point == std::string_view::npos || (!fraction.empty() && fraction.size() <= 2);
}

// The stored member for a typed billing field, or the refusal the field shows.
std::expected<Json, std::string> billingChange(std::string_view field, std::string_view text) {
    const std::string_view value = trimmed(text);
    // Must come before the trimmed cases, because this free text keeps its surrounding white
    // space.
    if (field == "vatExemptReason") return Json(text);
    // An empty value leaves here as "", which clears the field, so the checks below can rely on at
    // least one character. A VAT ID is never refused; doubts about it surface through
    // vatIdWarning.
    if (field == "clientVatId" || value.empty()) return Json(value);
    if (field == "currency") {
        std::string code = upperCased(value);
        if (!isCurrencyCode(code)) return std::unexpected(std::string(kCurrencyRefusal));
        return Json(std::move(code));
    }
    if (field == "invoiceLanguage") {
        if (!isInvoiceLanguage(value)) return std::unexpected(std::string(kLanguageRefusal));
        return Json(value);
    }
    if (field == "vatMode") {
        if (!parseVatMode(value)) return std::unexpected(std::string(kVatModeRefusal));
        return Json(value);
    }
    if (field == "vatRate") {
        // readDecimal gives 0 for text it cannot read, and 0 is a valid rate. The syntax check
        // therefore comes first and turns such text into -1, which the range check refuses.
        const double rate = isTwoDecimalRate(value) ? readDecimal(value) : -1;
        if (rate < 0 || rate > 100) return std::unexpected(std::string(kVatRateRefusal));
        return Json(rate);
    }
    // paymentTermsDays
    const bool whole = value.size() <= 3 && std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; });
    // At most three digits cannot overflow an int, and value is not empty at this point, so
    // std::stoi has no reason to throw. "365" gives 365, while "1000", "14.5" and "1e2" become -1
    // and are refused.
    const int days = whole ? std::stoi(std::string(value)) : -1;
    if (days < 0 || days > kMostPaymentTermsDays) return std::unexpected(std::string(kPaymentTermsRefusal));
    return Json(days);
}

// The stored member for a typed e-invoice field: the option as "true" or empty (stored as "", so that turning it off
// leaves no billing field behind), the buyer reference trimmed, the country code checked.
std::expected<Json, std::string> eInvoiceChange(std::string_view field, std::string_view text) {
    const std::string_view value = trimmed(text);
    if (field == "eInvoice") {
        if (value != "true" && value != "false" && !value.empty()) {
            return std::unexpected("invalid args: `text` must be true, false or empty");
        }
        return value == "true" ? Json(true) : Json("");
    }
    if (field == "buyerReference") return Json(value);
    auto code = checkedCountryCode(value);
    if (!code) return std::unexpected(std::move(code.error()));
    return Json(std::move(*code));
}

// A billing member as the form shows it: text as stored, a number in its shortest form, anything else empty.
std::string billingFieldText(const Json& project, std::string_view field) {
    if (!project.is_object()) return {};
    const auto it = project.find(field);
    if (it == project.end()) return {};
    if (it->is_string()) return shownProjectField(field, it->get_ref<const std::string&>());
    // Unlike fieldText, 0 is not blanked: a VAT rate of 0 or payment in 0 days is a choice of its
    // own, different from an unset field.
    if (it->is_number()) return toJsonText(*it);
    return {};
}

std::optional<TextLimit> limitOf(std::string_view field) {
    const auto it = std::ranges::find(kFieldLimits, field, &FieldLimit::field);
    if (it == kFieldLimits.end()) return std::nullopt;
    return it->limit;
}

bool isNumberField(std::string_view field) {
    return field == "rate" || field == "deposit";
}

// Accepts an optional sign, digits with at most one point, and an optional exponent, and requires
// the whole text to be used up. Both runs of digits count towards one total, so ".5" and "5." pass
// while "." fails; "1e" fails for lack of exponent digits, and "12abc" because at stops at 2.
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
    // The sign is already gone, so "-Infinity" and "+Infinity" match as well. These words need
    // their own test because the syntax check below would let them through to be stored as 0.
    if (number == "Infinity" || number == "NaN") return true;
    if (!isDecimalSyntax(number)) return false;
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Too large, unless the exponent is negative: then it is too small to be anything but 0.
        const auto exponent = number.find_first_of("eE");
        return exponent == std::string_view::npos || number.substr(exponent + 1).front() != '-';
    }
    // The sign was removed before parsing, so value is the magnitude. "-0.01" is refused, whereas
    // "-0" is accepted.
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
        // Blanking 0 also hides the 0 that readDecimal yields for unreadable text: a rate typed as
        // "12,5" is stored as 0 and comes back as an empty field.
        return value == 0 || !std::isfinite(value) ? std::string{} : toJsonText(*it);
    }
    return {};
}

}  // namespace

std::string_view newProjectColor(std::size_t projectCount) {
    // Only the count decides, not which colours are taken, so a colour already in use can be
    // handed out again. A count of 13 gives index 3, "yellow".
    return projectColors[projectCount % projectColors.size()];
}

double readDecimal(std::string_view text) {
    std::string_view number = trimmed(text);
    // Guards both steps below: front() needs a non-empty text, and from_chars would accept "inf"
    // or stop quietly after the 12 of "12abc".
    if (!isDecimalSyntax(number)) return 0;
    if (number.front() == '+') number.remove_prefix(1);  // from_chars takes no plus sign
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // "1e999" has valid syntax but is reported as out of range, so it ends as 0 here.
    // settingsChange has to refuse such a deposit before calling this function.
    return error == std::errc{} && end == number.data() + number.size() && std::isfinite(value) ? value : 0;
}

std::expected<Json, std::string> settingsChange(std::string_view field, std::string_view text) {
    if (std::ranges::find(kBillingFields, field) != kBillingFields.end()) {
        auto value = billingChange(field, text);
        if (!value) return std::unexpected(std::move(value.error()));
        return Json{{std::string(field), std::move(*value)}};
    }
    if (std::ranges::find(kEInvoiceFields, field) != kEInvoiceFields.end()) {
        auto value = eInvoiceChange(field, text);
        if (!value) return std::unexpected(std::move(value.error()));
        return Json{{std::string(field), std::move(*value)}};
    }
    if (std::ranges::find(kSettingsFields, field) == kSettingsFields.end()) {
        return std::unexpected("invalid args: `field` must be a project settings field");
    }
    // Has to run before the conversion, since afterwards "1e999" could not be told from a typed 0.
    // The rate has no such check, so "-40" is stored as it is.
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
        // get_ref throws for a member of another type, so numbers and booleans are passed over;
        // they have no text to measure.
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
    // The name is added apart from the loop because it is not in kSettingsFields, which would also
    // make it changeable through settingsChange.
    Json view = {{"name", shownProjectField("name", ProjectRecord(project).name())}};
    for (const auto field : kSettingsFields) view[std::string(field)] = fieldText(project, field);
    return view;
}

Json billingFormView(const Json& project) {
    Json view = Json::object();
    for (const auto field : kBillingFields) view[std::string(field)] = billingFieldText(project, field);
    // The symbol, warning and notice are worked out from the settings as billingOf reads them,
    // while the texts above come straight from the stored members.
    const BillingSettings billing = billingOf(project);
    view["currencySymbol"] = currencySymbol(billing.currency);
    const auto warning = vatIdWarning(billing.clientVatId);
    view["clientVatIdWarning"] = warning ? Json(*warning) : Json();
    const auto refusal = billingRefusal(billing);
    view["notice"] = refusal ? Json(*refusal) : Json();
    return view;
}

Json eInvoiceFormView(const Json& project) {
    const BillingSettings billing = billingOf(project);
    return {{"eInvoice", billing.eInvoice},
            {"buyerCountryCode", billingFieldText(project, "buyerCountryCode")},
            {"buyerReference", billingFieldText(project, "buyerReference")}};
}

std::optional<std::string> vatIdWarning(std::string_view vatId) {
    std::string compact;
    for (const char c : vatId) {
        if (c != ' ' && c != '.' && c != '-') compact += c;
    }
    if (compact.empty()) return std::nullopt;
    const std::string country = upperCased(compact.substr(0, 2));
    const auto shape = std::ranges::find(kVatIdShapes, country, &VatIdShape::country);
    if (shape == kVatIdShapes.end()) {
        return "This VAT ID does not start with a known country code, such as DE or FR. Please check it.";
    }
    // Cannot throw: the matched country has two characters, so compact has at least two. A
    // one-letter ID such as "Q" matches no row and has already returned.
    const std::string_view number = std::string_view(compact).substr(2);
    if (number.size() < shape->shortest || number.size() > shape->longest ||
        !std::ranges::all_of(number, isAsciiAlphanumeric)) {
        return "This does not look like a VAT ID of " + country + ". Please check it.";
    }
    return std::nullopt;
}

std::optional<std::string> addProjectNamed(TimeTracker& tracker, std::string_view name) {
    if (isBlank(name)) return std::nullopt;
    // The count is read before the tracker adds the project, so with three projects present the
    // new one gets index 3.
    return tracker.onProjectAdd(name, newProjectColor(tracker.projects().size()));
}

void renameProject(TimeTracker& tracker, std::string_view id, std::string_view editedName) {
    if (isBlank(editedName)) return;
    // Trimming happens here but not in addProjectNamed, so a name added with outer spaces loses
    // them once it is saved through a rename.
    tracker.onProjectUpdate(id, Json{{"name", trimmed(editedName)}});
}

}  // namespace brindle
