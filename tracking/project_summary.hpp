#pragma once
// One project's recorded time as rows of continuous work, with the invoice status of each row and the totals and charge
// of the foot; every text the summary window shows is made here.

#include "core/json.hpp"
#include "core/record_list.hpp"
#include "tracking/week_view.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// Consecutive quarter-hours of one day sharing their effective description.
struct SummaryRow {
    // As shown: a description beyond kDescriptionCharacters is cut.
    std::string description;
    std::string day;
    // Of the first quarter-hour; nothing when stored data holds no valid slot.
    std::optional<int> slot;
    double durationHours = 0;
    std::string invoiceStatus;
};

// The status text of the first invoice of the project, not "ignored", whose period covers the day; "no invoice" when
// there is none. It goes by the period alone, whichever entries the invoice lists.
[[nodiscard]] std::string invoiceStatusOf(std::string_view projectId, std::string_view day, const RecordList& invoices);

// `entries` are the project's own, in list order.
[[nodiscard]] std::vector<SummaryRow> buildSummaryRows(const Json& project, std::span<const ProjectEntry> entries,
                                                       const RecordList& invoices);
[[nodiscard]] std::vector<SummaryRow> buildSummaryRows(const Json& project, std::span<const RecordPtr> entries,
                                                       const RecordList& invoices);

[[nodiscard]] std::string formatDuration(double hours);  // 0m, 15m, 1h, 1h 45m
// Mon, Jan 8, 2024, 09:00 AM; "Invalid Date" when stored data names no real day or slot.
[[nodiscard]] std::string formatStartDateTime(std::string_view day, std::optional<int> slot);

// The summary window's texts for one project, built once: the head and foot whole, the rows a range at a time, so a
// window that shows a few dozen rows of thousands formats only those.
class ProjectSummary {
public:
    // `entries` are the project's own, in list order; the summary keeps none of them.
    ProjectSummary(const Json& project, std::span<const ProjectEntry> entries, const RecordList& invoices);
    ProjectSummary(const Json& project, std::span<const RecordPtr> entries, const RecordList& invoices);

    // What the summary window draws first:
    // {title, total: "Total: 45m (1 entries)", totalHours, charge: text|null, breakdown: text|null,
    //  count, rows: the first `firstRows` rows, widest}.
    // A row is {description, start, duration, status, tone}; `tone` is "none", "unsent", "sent", "paid" or "other"
    // and picks the badge colours. `widest` is {description, start, duration, status}: for each column the few texts
    // among all rows that could be its widest, so a table that holds only some rows can still give its columns the
    // widths all rows would.
    [[nodiscard]] Json view(std::size_t firstRows) const;
    // Rows [from, from + count), fewer or none past the end.
    [[nodiscard]] Json rows(std::size_t from, std::size_t count) const;
    [[nodiscard]] std::size_t rowCount() const { return rows_.size(); }

private:
    std::vector<SummaryRow> rows_;
    Json head_;
};

// The whole view with every row, as ProjectSummary::view gives it.
[[nodiscard]] Json projectSummaryView(const Json& project, std::span<const RecordPtr> entries,
                                      const RecordList& invoices);

}  // namespace brindle
