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

namespace brindle {
namespace {

constexpr std::string_view kNoInvoice = "no invoice";
constexpr double kHoursPerEntry = 0.25;

std::string effectiveDescription(const TimeEntryRecord& entry, const ProjectRecord& project) {
    if (const auto own = entry.description()) return std::string(*own);
    if (const auto fallback = project.defaultWorkDescription()) return std::string(*fallback);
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

std::string invoiceStatusOf(std::string_view projectId, std::string_view day, const RecordList& invoices) {
    for (const auto& record : invoices) {
        const InvoiceRecord invoice(record->json());
        if (invoice.projectId() != projectId) continue;
        const std::string status = statusText(record->json());
        if (status == "ignored") continue;
        // A missing end reads as empty text, which would cover every day; such an invoice covers none.
        const auto start = invoice.periodStart();
        const auto end = invoice.periodEnd();
        if (start.empty() || end.empty() || day < start || end < day) continue;
        return status;
    }
    return std::string(kNoInvoice);
}

std::vector<SummaryRow> buildSummaryRows(const Json& project, std::span<const RecordPtr> entries,
                                         const RecordList& invoices) {
    const ProjectRecord owner(project);
    struct Item {
        std::string_view day;
        // -1 when stored data has no valid slot: such an entry sorts first and joins no row.
        int slot;
        std::string description;
        std::string_view projectId;
    };
    std::vector<Item> items;
    items.reserve(entries.size());
    for (const auto& record : entries) {
        const TimeEntryRecord entry(record->json());
        items.push_back(
            {entry.day(), entry.timeSlot().value_or(-1), effectiveDescription(entry, owner), entry.projectId()});
    }
    std::ranges::stable_sort(
        items, [](const Item& a, const Item& b) { return a.day != b.day ? a.day < b.day : a.slot < b.slot; });

    std::vector<SummaryRow> rows;
    const Item* previous = nullptr;
    for (const Item& item : items) {
        const bool joins = previous != nullptr && previous->slot >= 0 && item.day == previous->day &&
                           item.slot == previous->slot + 1 && item.description == previous->description;
        if (joins) {
            rows.back().durationHours += kHoursPerEntry;
        } else {
            rows.push_back({item.description, std::string(item.day),
                            item.slot >= 0 ? std::optional(item.slot) : std::nullopt, kHoursPerEntry,
                            invoiceStatusOf(item.projectId, item.day, invoices)});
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
    if (!date || !slot || *slot < 0 || *slot >= kSlotsPerDay) return "Invalid Date";
    const std::chrono::weekday weekday{std::chrono::sys_days(*date)};
    const int hour = *slot / 4;
    const int minute = (*slot % 4) * 15;
    const int clockHour = hour % 12 == 0 ? 12 : hour % 12;
    return std::string(kWeekdays[weekday.c_encoding()]) + ", " +
           std::string(kMonths[static_cast<unsigned>(date->month()) - 1]) + " " +
           std::to_string(static_cast<unsigned>(date->day())) + ", " + std::to_string(static_cast<int>(date->year())) +
           ", " + twoDigits(clockHour) + ":" + twoDigits(minute) + (hour < 12 ? " AM" : " PM");
}

Json projectSummaryView(const Json& project, std::span<const RecordPtr> entries, const RecordList& invoices) {
    const ProjectRecord owner(project);
    const auto rows = buildSummaryRows(project, entries, invoices);
    const double totalHours = static_cast<double>(entries.size()) * kHoursPerEntry;
    const std::string total = formatDuration(totalHours);

    Json lines = Json::array();
    for (const auto& row : rows) {
        lines.push_back({{"description", row.description},
                         {"start", formatStartDateTime(row.day, row.slot)},
                         {"duration", formatDuration(row.durationHours)},
                         {"status", row.invoiceStatus},
                         {"tone", toneOf(row.invoiceStatus)}});
    }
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
    return {{"title", std::string(owner.name()) + " - Project Summary"},
            {"total", "Total: " + total + " (" + std::to_string(rows.size()) + " entries)"},
            {"rows", std::move(lines)},
            {"totalHours", total},
            {"charge", std::move(charge)},
            {"breakdown", std::move(breakdown)}};
}

}  // namespace brindle
