#pragma once
// Every text the invoice history shows: the rows of the stored invoices with their status badges, and
// the details of one invoice. Projects are looked up by id each time, so the details show their
// current values; a missing field shows a dash.

#include "core/json.hpp"
#include "core/record_list.hpp"

#include <string>
#include <string_view>

namespace brindle {

// The status a click on the badge moves the invoice to: the next of the cycle, "unsent" after any
// text that is not one of the four.
[[nodiscard]] std::string_view nextStatusText(std::string_view stored);

// In stored order: [{id, number, project, date, amount, status, tone, tooltip}].
[[nodiscard]] Json historyRows(const Json& invoices, const RecordList& projects);

// {invoiceDate, dueDate, period, hours, rate, subtotal, deposit, total, project}.
[[nodiscard]] Json invoiceDetails(const Json& invoice, const RecordList& projects);

}  // namespace brindle
