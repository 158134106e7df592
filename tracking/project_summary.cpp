#include "tracking/project_summary.hpp"

#include "core/records.hpp"
#include "core/rounding.hpp"
#include "tracking/week.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <set>

namespace brindle {
namespace {

constexpr std::string_view kNoInvoice = "no invoice";
constexpr std::string_view kInvalidDate = "Invalid Date";
constexpr double kHoursPerEntry = 0.25;

// A view into the entry's or the project's record, which outlive the rows being built.
std::string_view effectiveDescription(const TimeEntryRecord& entry, const ProjectRecord& project) {
    if (const auto own = entry.description()) return *own;
    if (const auto fallback = project.defaultWorkDescription()) return *fallback;
    return "Professional services";
}

// Any text the invoice holds is shown as it is; a status that is no text shows as empty text.
std::string statusText(const Json& invoice) {
    if (!invoice.is_object()) return {};
    const auto it = invoice.find("status");
    return it != invoice.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

std::string twoDigits(int value) {
    std::string text = std::to_string(value);
    if (text.size() < 2) text.insert(0, 1, '0');
    return text;
}

std::string_view toneOf(std::string_view status) {
    if (status == kNoInvoice) return "none";
    if (status == "unsent" || status == "sent" || status == "paid") return status;
    return "other";
}

}  // namespace

namespace {

// An invoice that can give a day its status: of the project, not "ignored", with both ends of its period.
struct Billing {
    std::string_view start;
    std::string_view end;
    std::string status;
};

// Read once for all rows: an invoice's fields are looked up by name, which costs more than the comparisons.
std::vector<Billing> billingOf(std::string_view projectId, const RecordList& invoices) {
    std::vector<Billing> billing;
    for (const auto& record : invoices) {
        const InvoiceRecord invoice(record->json());
        if (invoice.projectId() != projectId) continue;
        std::string status = statusText(record->json());
        if (status == "ignored") continue;
        // A missing end reads as empty text, which would cover every day; such an invoice covers none.
        const auto start = invoice.periodStart();
        const auto end = invoice.periodEnd();
        if (start.empty() || end.empty()) continue;
        billing.push_back({start, end, std::move(status)});
    }
    return billing;
}

std::string statusOn(std::span<const Billing> billing, std::string_view day) {
    for (const Billing& invoice : billing) {
        if (!(day < invoice.start || invoice.end < day)) return invoice.status;
    }
    return std::string(kNoInvoice);
}

}  // namespace

std::string invoiceStatusOf(std::string_view projectId, std::string_view day, const RecordList& invoices) {
    return statusOn(billingOf(projectId, invoices), day);
}

std::vector<SummaryRow> buildSummaryRows(const Json& project, std::span<const RecordPtr> entries,
                                         const RecordList& invoices) {
    const ProjectRecord owner(project);
    struct Item {
        std::string_view day;
        // -1 when stored data has no valid slot: such an entry sorts first and joins no row.
        int slot;
        std::string_view description;
        std::string_view projectId;
    };
    std::vector<Item> items;
    items.reserve(entries.size());
    for (const auto& record : entries) {
        const TimeEntryRecord entry(*record);
        items.push_back(
            {entry.day(), entry.timeSlot().value_or(-1), effectiveDescription(entry, owner), entry.projectId()});
    }
    std::ranges::stable_sort(
        items, [](const Item& a, const Item& b) { return a.day != b.day ? a.day < b.day : a.slot < b.slot; });

    // Entries are the project's own, so this holds one project's invoices.
    std::map<std::string_view, std::vector<Billing>> billing;
    const auto statusOf = [&](const Item& item) {
        auto found = billing.find(item.projectId);
        if (found == billing.end()) found = billing.emplace(item.projectId, billingOf(item.projectId, invoices)).first;
        return statusOn(found->second, item.day);
    };
    std::vector<SummaryRow> rows;
    const Item* previous = nullptr;
    for (const Item& item : items) {
        const bool joins = previous != nullptr && previous->slot >= 0 && item.day == previous->day &&
                           item.slot == previous->slot + 1 && item.description == previous->description;
        if (joins) {
            rows.back().durationHours += kHoursPerEntry;
        } else {
            rows.push_back({std::string(item.description), std::string(item.day),
                            item.slot >= 0 ? std::optional(item.slot) : std::nullopt, kHoursPerEntry,
                            statusOf(item)});
        }
        previous = &item;
    }
    return rows;
}

std::string formatDuration(double hours) {
    if (hours < 1) return std::to_string(std::llround(hours * 60)) + "m";
    const double whole = std::floor(hours);
    const auto minutes = std::llround((hours - whole) * 60);
    std::string text = std::to_string(static_cast<std::int64_t>(whole)) + "h";
    if (minutes != 0) text += " " + std::to_string(minutes) + "m";
    return text;
}

std::string formatDollars(double amount) {
    const double rounded = roundToCents(amount);
    // Negative zero is no debt: -0.001 reads $0.00.
    const std::string sign = rounded < 0 ? "-$" : "$";
    if (std::isinf(rounded)) return sign + "∞";
    // The rounded double lies far within half a cent of its two-decimal value, so the fixed form with two decimals
    // prints exactly that value.
    std::array<char, 400> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(rounded), std::chars_format::fixed, 2);
    const std::string digits(buffer.data(), error == std::errc{} ? end : buffer.data());
    const std::size_t point = digits.find('.');
    std::string grouped;
    for (std::size_t i = 0; i < point; ++i) {
        if (i > 0 && (point - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return sign + grouped + digits.substr(point);
}

std::string formatStartDateTime(std::string_view day, std::optional<int> slot) {
    static constexpr std::array<std::string_view, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto date = parseDay(day);
    if (!date || !slot || *slot < 0 || *slot >= kSlotsPerDay) return std::string(kInvalidDate);
    const std::chrono::weekday weekday{std::chrono::sys_days(*date)};
    const int hour = *slot / 4;
    const int minute = (*slot % 4) * 15;
    const int clockHour = hour % 12 == 0 ? 12 : hour % 12;
    return std::string(kWeekdays[weekday.c_encoding()]) + ", " +
           std::string(kMonths[static_cast<unsigned>(date->month()) - 1]) + " " +
           std::to_string(static_cast<unsigned>(date->day())) + ", " + std::to_string(static_cast<int>(date->year())) +
           ", " + twoDigits(clockHour) + ":" + twoDigits(minute) + (hour < 12 ? " AM" : " PM");
}

namespace {

Json rowView(const SummaryRow& row) {
    return {{"description", row.description},
            {"start", formatStartDateTime(row.day, row.slot)},
            {"duration", formatDuration(row.durationHours)},
            {"status", row.invoiceStatus},
            {"tone", toneOf(row.invoiceStatus)}};
}

// Characters rather than bytes, so a column of accented or non-Latin text is not taken for the widest by its
// encoding alone.
std::size_t characters(std::string_view text) {
    return static_cast<std::size_t>(std::ranges::count_if(text, [](char c) { return (c & 0xC0) != 0x80; }));
}

// Texts that set a column's width: the `most` longest of `texts`, longest first.
Json longest(std::set<std::string> texts, std::size_t most) {
    std::vector<std::string> sorted(std::make_move_iterator(texts.begin()), std::make_move_iterator(texts.end()));
    std::ranges::stable_sort(sorted, [](const std::string& a, const std::string& b) {
        return characters(a) > characters(b);
    });
    if (sorted.size() > most) sorted.resize(most);
    return sorted;
}

// For each column, the texts among all rows that could be its widest drawn. The page's font decides, so a few
// candidates go: the longest descriptions and statuses, every duration, and one start text of each shape (its
// digits aside, a start differs only in its weekday, month, number of day digits and half of the day), formatted
// once a day.
Json widestTexts(const std::vector<SummaryRow>& rows) {
    std::set<std::string> descriptions;
    std::set<std::string> statuses;
    std::set<double> durations;
    std::map<std::string, std::string> starts;
    std::string_view startDay;
    std::optional<int> startHalf;
    for (const SummaryRow& row : rows) {
        descriptions.insert(row.description);
        statuses.insert(row.invoiceStatus);
        durations.insert(row.durationHours);
        const std::optional<int> half = row.slot ? std::optional(*row.slot < kSlotsPerDay / 2) : std::nullopt;
        if (row.day == startDay && half == startHalf) continue;
        startDay = row.day;
        startHalf = half;
        std::string text = formatStartDateTime(row.day, row.slot);
        std::string shape = text;
        std::ranges::replace_if(shape, [](char c) { return c >= '1' && c <= '9'; }, '0');
        starts.emplace(std::move(shape), std::move(text));
    }
    Json start = Json::array();
    for (auto& [shape, text] : starts) start.push_back(std::move(text));
    Json duration = Json::array();
    for (const double hours : durations) duration.push_back(formatDuration(hours));
    return {{"description", longest(std::move(descriptions), 5)},
            {"start", std::move(start)},
            {"duration", std::move(duration)},
            {"status", longest(std::move(statuses), 10)}};
}

}  // namespace

ProjectSummary::ProjectSummary(const Json& project, std::span<const RecordPtr> entries, const RecordList& invoices)
    : rows_(buildSummaryRows(project, entries, invoices)) {
    const ProjectRecord owner(project);
    const double totalHours = static_cast<double>(entries.size()) * kHoursPerEntry;
    const std::string total = formatDuration(totalHours);
    const double rate = owner.rate().value_or(0);
    const double deposit = owner.deposit().value_or(0);
    Json charge;
    Json breakdown;
    if (rate > 0) {
        charge = formatDollars(totalHours * rate - deposit);
        if (deposit > 0) {
            breakdown = "(" + total + " × " + formatDollars(rate) + "/hr - " + formatDollars(deposit) + " deposit)";
        }
    }
    head_ = {{"title", std::string(owner.name()) + " - Project Summary"},
             {"total", "Total: " + total + " (" + std::to_string(rows_.size()) + " entries)"},
             {"totalHours", total},
             {"charge", std::move(charge)},
             {"breakdown", std::move(breakdown)},
             {"count", rows_.size()},
             {"widest", widestTexts(rows_)}};
}

Json ProjectSummary::view(std::size_t firstRows) const {
    Json view = head_;
    view["rows"] = rows(0, firstRows);
    return view;
}

Json ProjectSummary::rows(std::size_t from, std::size_t count) const {
    Json lines = Json::array();
    const std::size_t first = std::min(from, rows_.size());
    const std::size_t end = first + std::min(count, rows_.size() - first);
    for (std::size_t i = first; i < end; ++i) lines.push_back(rowView(rows_[i]));
    return lines;
}

Json projectSummaryView(const Json& project, std::span<const RecordPtr> entries, const RecordList& invoices) {
    const ProjectSummary summary(project, entries, invoices);
    return summary.view(summary.rowCount());
}

}  // namespace brindle
