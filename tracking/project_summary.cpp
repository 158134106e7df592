#include "tracking/project_summary.hpp"

#include "core/billing.hpp"
#include "core/money.hpp"
#include "core/money_format.hpp"
#include "core/records.hpp"
#include "core/text_limits.hpp"
#include "tracking/week.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

namespace brindle {
namespace {

constexpr std::string_view kNoInvoice = "no invoice";
constexpr std::string_view kInvalidDate = "Invalid Date";
constexpr double kHoursPerEntry = 0.25;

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

// The fields the index reads of each entry, read here for a list given whole.
std::vector<ProjectEntry> projectEntries(std::span<const RecordPtr> entries) {
    std::vector<ProjectEntry> read;
    read.reserve(entries.size());
    for (const auto& record : entries) {
        const TimeEntryRecord entry(*record);
        read.push_back({record.get(), entry.day(), entry.description().value_or(""), entry.timeSlot().value_or(-1)});
    }
    return read;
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

// Numbers texts in the order first seen: equal texts get the same number. A text equal to the one asked before
// (the common case along an entry list) is not hashed.
class TextNumbers {
public:
    std::uint32_t of(std::string_view text) {
        if (!texts_.empty() && text == last_) return lastNumber_;
        const auto [found, added] = numbers_.try_emplace(text, static_cast<std::uint32_t>(texts_.size()));
        if (added) texts_.push_back(text);
        last_ = text;
        lastNumber_ = found->second;
        return lastNumber_;
    }
    // By number.
    [[nodiscard]] const std::vector<std::string_view>& texts() const { return texts_; }

private:
    std::unordered_map<std::string_view, std::uint32_t> numbers_;
    std::vector<std::string_view> texts_;
    std::string_view last_;
    std::uint32_t lastNumber_ = 0;
};

}  // namespace

std::string invoiceStatusOf(std::string_view projectId, std::string_view day, const RecordList& invoices) {
    return statusOn(billingOf(projectId, invoices), day);
}

std::vector<SummaryRow> buildSummaryRows(const Json& project, std::span<const RecordPtr> entries,
                                         const RecordList& invoices) {
    return buildSummaryRows(project, projectEntries(entries), invoices);
}

std::vector<SummaryRow> buildSummaryRows(const Json& project, std::span<const ProjectEntry> entries,
                                         const RecordList& invoices) {
    // Read once: an entry without its own description takes the project's, which is looked up by name. Views
    // into the entries' and the project's records, which outlive the rows being built.
    const std::string_view fallback = ProjectRecord(project).defaultWorkDescription().value_or("Professional services");
    // The texts are numbered in list order: sorted, the entries would reach their records' texts all over memory
    // to compare and copy them.
    TextNumbers days;
    TextNumbers descriptions;
    struct Item {
        // -1 when stored data has no valid slot: such an entry sorts first and joins no row.
        int slot = -1;
        std::uint32_t day = 0;
        std::uint32_t description = 0;
    };
    std::vector<Item> listed;
    listed.reserve(entries.size());
    for (const ProjectEntry& entry : entries) {
        listed.push_back({entry.slot, days.of(entry.day),
                          descriptions.of(entry.description.empty() ? fallback : entry.description)});
    }

    // Rows go by day, then slot, ties in list order. Days are far fewer than entries, so the days are sorted, the
    // entries placed by their day's rank, and only a day's own entries sorted by slot.
    const auto& dayTexts = days.texts();
    std::vector<std::uint32_t> byText(dayTexts.size());
    std::iota(byText.begin(), byText.end(), 0U);
    std::ranges::sort(byText, [&](std::uint32_t a, std::uint32_t b) { return dayTexts[a] < dayTexts[b]; });
    std::vector<std::size_t> next(dayTexts.size(), 0);  // where the day's next entry goes
    for (const Item& item : listed) ++next[item.day];
    std::size_t at = 0;
    for (const std::uint32_t day : byText) at += std::exchange(next[day], at);
    std::vector<Item> items(listed.size());
    for (const Item& item : listed) items[next[item.day]++] = item;
    const auto bySlot = [](const Item& a, const Item& b) { return a.slot < b.slot; };
    for (std::size_t begin = 0; begin < items.size();) {
        std::size_t end = begin + 1;
        while (end < items.size() && items[end].day == items[begin].day) ++end;
        const auto run = std::span(items).subspan(begin, end - begin);
        if (!std::ranges::is_sorted(run, bySlot)) std::ranges::stable_sort(run, bySlot);
        begin = end;
    }

    // Entries are the project's own, so their invoices are the project's.
    const std::vector<Billing> billing = billingOf(ProjectRecord(project).id(), invoices);
    std::vector<SummaryRow> rows;
    const Item* previous = nullptr;
    for (const Item& item : items) {
        const bool joins = previous != nullptr && previous->slot >= 0 && item.day == previous->day &&
                           item.slot == previous->slot + 1 && item.description == previous->description;
        if (joins) {
            rows.back().durationHours += kHoursPerEntry;
        } else {
            rows.push_back({shownText(descriptions.texts()[item.description], kDescriptionCharacters),
                            std::string(dayTexts[item.day]), item.slot >= 0 ? std::optional(item.slot) : std::nullopt,
                            kHoursPerEntry, statusOn(billing, dayTexts[item.day])});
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
    std::ranges::stable_sort(sorted,
                             [](const std::string& a, const std::string& b) { return characters(a) > characters(b); });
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
        std::ranges::replace_if(
            shape, [](char c) { return c >= '1' && c <= '9'; }, '0');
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
    : ProjectSummary(project, projectEntries(entries), invoices) {}

ProjectSummary::ProjectSummary(const Json& project, std::span<const ProjectEntry> entries, const RecordList& invoices)
    : rows_(buildSummaryRows(project, entries, invoices)) {
    const ProjectRecord owner(project);
    const double totalHours = static_cast<double>(entries.size()) * kHoursPerEntry;
    const std::string total = formatDuration(totalHours);
    const double rate = owner.rate().value_or(0);
    // The project's amounts are all in its own currency, the deposit in whole units of it: yen have no cents.
    const std::string currency = billingOf(project).currency;
    const double deposit = usableDeposit(owner.deposit(), currencyMinorDigits(currency));
    const auto money = [&currency](double amount) { return formatMoney(amount, currency); };
    Json charge;
    Json breakdown;
    if (rate > 0) {
        charge = money(chargeOf(totalHours, rate, deposit));
        if (deposit > 0) {
            breakdown = "(" + total + " × " + money(rate) + "/hr - " + money(deposit) + " deposit)";
        }
    }
    head_ = {{"title", shownText(owner.name(), kShortTextCharacters) + " - Project Summary"},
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
