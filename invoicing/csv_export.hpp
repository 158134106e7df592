#pragma once
// The time entries and the invoices as CSV files for a spreadsheet: UTF-8 with a byte-order mark so the
// characters are read right, CRLF line ends, RFC 4180 quoting, numbers with a full stop and no grouping.
// A text cell that a spreadsheet would take for a formula gets a leading apostrophe, so a description
// such as "=cmd|..." is shown as text and never run. Records are read as stored and never changed.

#include "core/json.hpp"
#include "core/record_list.hpp"

#include <string>
#include <string_view>

namespace brindle {

inline constexpr std::string_view kCsvByteOrderMark = "\xEF\xBB\xBF";

// One text cell appended to `out`: the apostrophe before a first character of = + - @ tab or CR, then
// the whole cell quoted, quotes doubled, when it holds a quote, a comma, a CR or a LF.
void appendCsvText(std::string& out, std::string_view text);

// One row per entry, by day and then by slot, entries of one slot in list order; an entry without a valid
// slot comes last in its day with empty times. The rate is the one its invoice billed, else the project's;
// with no rate (missing or 0) the rate and amount cells stay empty.
[[nodiscard]] std::string timeEntriesCsv(const RecordList& projects, const RecordList& entries, const Json& invoices);

// One row per invoice in stored order; the project and client are looked up as they are now, empty for a
// project that is gone. A number the invoice lacks is an empty cell.
[[nodiscard]] std::string invoicesCsv(const RecordList& projects, const Json& invoices);

}  // namespace brindle
