#pragma once
// Every text the invoice history shows: the rows of the stored invoices with their status badges, and
// the details of one invoice. Projects are looked up by id each time, so the details show their
// current values; a missing field shows a dash.

#include "core/json.hpp"
#include "core/record_list.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace brindle {

// The status a click on the badge moves the invoice to: the next of the cycle, "unsent" after any
// text that is not one of the four.
[[nodiscard]] std::string_view nextStatusText(std::string_view stored);

// In stored order: [{id, number, project, date, amount, status, tone, tooltip}].
[[nodiscard]] Json historyRows(const Json& invoices, const RecordList& projects);

// The history's rows built once for one invoice list and project list, handed out a range at a time, so a
// history of thousands of invoices formats them once however often the page scrolls.
class HistoryRows {
public:
    HistoryRows(const Json& invoices, const RecordList& projects);

    // {count, from, rows: rows [from, from + count), widest}. `widest` is {number, project, date, amount,
    // status}: for each column the few texts among all rows that could be its widest, so a table holding only
    // some rows can still give its columns the widths all rows would.
    [[nodiscard]] Json view(std::size_t from, std::size_t count) const;
    // Rows [from, from + count), fewer or none past the end.
    [[nodiscard]] Json rows(std::size_t from, std::size_t count) const;
    [[nodiscard]] std::size_t rowCount() const { return rows_.size(); }

private:
    Json rows_;
    Json widest_;
};

// {invoiceDate, dueDate, period, hours, rate, subtotal, deposit, total, project}.
[[nodiscard]] Json invoiceDetails(const Json& invoice, const RecordList& projects);

}  // namespace brindle
