/*
 * Reads typed fields of projects, time entries and invoices out of JSON, where a missing or
 * wrongly typed field counts as absent and is no error. Project and invoice accessors look a
 * member up at each call, while a time entry gathers its fields once in its constructor, from the
 * text itself when the record is flat. Text accessors return views rather than copies, so a result
 * is good only while the data behind it lives. The starting projects, the merging of changed
 * fields and the cycle of invoice statuses are here too.
 */
#include "core/records.hpp"

#include "core/calendar.hpp"
#include "core/json_text.hpp"

#include <array>
#include <cmath>

namespace brindle {
namespace {

// A missing member, one that is not a string and an empty string all read as empty, so callers
// cannot tell them apart. The view points into `record`.
std::string_view text(const Json& record, std::string_view name) {
    const auto* value = findMember(record, name);
    return value && value->is_string() ? std::string_view(value->get_ref<const std::string&>()) : std::string_view{};
}

std::optional<std::string_view> nonEmptyText(const Json& record, std::string_view name) {
    const auto value = text(record, name);
    return value.empty() ? std::nullopt : std::optional(value);
}

// A number in quotes, such as "80", is a string and reads as absent. Integers become doubles too,
// so very large ones may be rounded.
std::optional<double> number(const Json& record, std::string_view name) {
    const auto* value = findMember(record, name);
    return value && value->is_number() ? std::optional(value->get<double>()) : std::nullopt;
}

// Indexed by the numeric value of InvoiceStatus in both directions, so the order must match the
// enumerators. It is also the order nextInvoiceStatus steps through.
constexpr std::array<std::string_view, 4> kStatusTexts = {"unsent", "sent", "paid", "ignored"};

}  // namespace

RecordList seedProjects() {
    // Every call makes new records, so the lists of two calls hold equal contents but share no
    // pointers.
    return {
        makeRecord(Json{{"id", "1"}, {"name", "Client Work A"}, {"color", "blue"}}),
        makeRecord(Json{{"id", "2"}, {"name", "Client Work B"}, {"color", "green"}}),
        makeRecord(Json{{"id", "3"}, {"name", "Internal Project"}, {"color", "purple"}}),
    };
}

RecordPtr findProject(const RecordList& projects, std::string_view id) {
    for (const auto& project : projects) {
        // The first match wins when ids repeat. An empty `id` matches a project whose own id is
        // missing or not a string, as that reads as empty.
        if (ProjectRecord(project->json()).id() == id) return project;
    }
    return nullptr;
}

Json withFields(const Json& record, const Json& changes) {
    // The merge is shallow: a nested object is replaced whole, and null is stored, not taken as a
    // removal. {"a":1,"b":2} changed by {"b":null,"c":3} gives {"a":1,"b":null,"c":3}. A record
    // that is no object starts from an empty one.
    Json changed = record.is_object() ? record : Json::object();
    if (!changes.is_object()) return changed;
    for (const auto& [name, value] : changes.items()) changed[name] = value;
    return changed;
}

std::string_view ProjectRecord::id() const {
    return text(json_, "id");
}
std::string_view ProjectRecord::name() const {
    return text(json_, "name");
}
std::string_view ProjectRecord::color() const {
    return text(json_, "color");
}
// A rate of 0 comes back as 0, distinct from no rate at all.
std::optional<double> ProjectRecord::rate() const {
    return number(json_, "rate");
}
std::optional<double> ProjectRecord::deposit() const {
    return number(json_, "deposit");
}
// An empty string counts as unset here and in the optional texts below, so callers need one test
// for both.
std::optional<std::string_view> ProjectRecord::clientName() const {
    return nonEmptyText(json_, "clientName");
}
std::optional<std::string_view> ProjectRecord::clientAddress() const {
    return nonEmptyText(json_, "clientAddress");
}
std::optional<std::string_view> ProjectRecord::clientEmail() const {
    return nonEmptyText(json_, "clientEmail");
}
std::optional<std::string_view> ProjectRecord::invoicePrefix() const {
    return nonEmptyText(json_, "invoicePrefix");
}
std::optional<std::string_view> ProjectRecord::defaultWorkDescription() const {
    return nonEmptyText(json_, "defaultWorkDescription");
}

// The two branches must read the same fields by the same rules. The flat one exists to avoid
// json(), which would parse the text and keep the value for the record's life.
TimeEntryRecord::TimeEntryRecord(const Record& record) {
    const auto slotOf = [](double slot) -> std::optional<int> {
        // Written as a negated range so that NaN fails too, and tested before the cast because
        // converting an out-of-range double to int is undefined. 0 passes; -1, 0.5 and
        // kSlotsPerDay itself do not.
        if (!(slot >= 0 && slot < kSlotsPerDay) || std::trunc(slot) != slot) return std::nullopt;
        return static_cast<int>(slot);
    };
    // A record that is not flat has held its value since it was made, so json() parses nothing
    // here.
    if (!record.flat()) {
        const Json& json = record.json();
        id_ = text(json, "id");
        projectId_ = text(json, "projectId");
        day_ = text(json, "day");
        description_ = text(json, "description");
        if (const auto slot = number(json, "timeSlot")) timeSlot_ = slotOf(*slot);
        return;
    }
    FlatObjectReader reader(record.text(), FlatObjectReader::Text::KnownFlat);
    while (const auto member = reader.next()) {
        // A repeated name's last value counts, so each member is read whatever came before.
        const bool isText = member->kind == FlatMember::Kind::String;
        // A member of another kind yields empty text instead of being skipped, so
        // {"id":"x","id":7} ends with an empty id.
        const std::string_view value = isText ? member->value : std::string_view{};
        if (member->name == "id") {
            id_ = value;
        } else if (member->name == "projectId") {
            projectId_ = value;
        } else if (member->name == "day") {
            day_ = value;
        } else if (member->name == "description") {
            description_ = value;
        } else if (member->name == "timeSlot") {
            // Assigned even when the member is no number, so a later "timeSlot":"x" clears a slot
            // read earlier.
            timeSlot_ =
                member->kind == FlatMember::Kind::Number ? slotOf(jsonNumberValue(member->value)) : std::nullopt;
        }
    }
}

std::optional<std::string_view> TimeEntryRecord::description() const {
    return description_.empty() ? std::nullopt : std::optional(description_);
}

std::string_view invoiceStatusText(InvoiceStatus status) {
    // The index is not checked: the status must be one of the values kStatusTexts covers.
    return kStatusTexts[static_cast<std::size_t>(status)];
}

std::optional<InvoiceStatus> parseInvoiceStatus(std::string_view text) {
    // The match is exact, letter case included: "paid" is found at index 2, while "Paid" gives
    // nothing.
    for (std::size_t i = 0; i < kStatusTexts.size(); ++i) {
        if (kStatusTexts[i] == text) return static_cast<InvoiceStatus>(i);
    }
    return std::nullopt;
}

InvoiceStatus nextInvoiceStatus(std::optional<InvoiceStatus> current) {
    if (!current) return InvoiceStatus::Unsent;
    // Wraps after the last status: from "ignored" at index 3, (3 + 1) % 4 is 0, which is "unsent".
    return static_cast<InvoiceStatus>((static_cast<std::size_t>(*current) + 1) % kStatusTexts.size());
}

std::string_view InvoiceRecord::id() const {
    return text(json_, "id");
}
std::string_view InvoiceRecord::projectId() const {
    return text(json_, "projectId");
}
std::string_view InvoiceRecord::invoiceNumber() const {
    return text(json_, "invoiceNumber");
}
std::string_view InvoiceRecord::invoiceDate() const {
    return text(json_, "invoiceDate");
}
std::string_view InvoiceRecord::dueDate() const {
    return text(json_, "dueDate");
}
std::string_view InvoiceRecord::periodStart() const {
    return text(json_, "periodStart");
}
std::string_view InvoiceRecord::periodEnd() const {
    return text(json_, "periodEnd");
}
// The amounts here and below are returned as stored; none is worked out from the others.
std::optional<double> InvoiceRecord::hours() const {
    return number(json_, "hours");
}
std::optional<double> InvoiceRecord::rate() const {
    return number(json_, "rate");
}
std::optional<double> InvoiceRecord::subtotal() const {
    return number(json_, "subtotal");
}
std::optional<double> InvoiceRecord::deposit() const {
    return number(json_, "deposit");
}
std::optional<double> InvoiceRecord::total() const {
    return number(json_, "total");
}
std::optional<double> InvoiceRecord::net() const {
    return number(json_, "net");
}
std::optional<double> InvoiceRecord::vat() const {
    return number(json_, "vat");
}
std::string_view InvoiceRecord::statusText() const {
    return text(json_, "status");
}
// A missing status and an unknown text both give nothing; statusText() still tells which text was
// stored.
std::optional<InvoiceStatus> InvoiceRecord::status() const {
    return parseInvoiceStatus(statusText());
}
// Elements that are not strings are skipped, so the result can be shorter than the stored array:
// ["a",7,"b"] gives "a" and "b". Order and repeats are kept, and a missing or non-array member
// gives an empty list.
std::vector<std::string_view> InvoiceRecord::timeEntryIds() const {
    std::vector<std::string_view> ids;
    const auto* list = findMember(json_, "timeEntryIds");
    if (!list || !list->is_array()) return ids;
    for (const auto& id : *list) {
        if (id.is_string()) ids.emplace_back(id.get_ref<const std::string&>());
    }
    return ids;
}

}  // namespace brindle
