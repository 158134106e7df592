#pragma once
// Every text the Create Invoice tab draws for a draft: which panels show, their texts and the colour
// names the page picks its colours by. The shape is InvoiceApi's CreateView.

#include "core/json.hpp"
#include "core/record_list.hpp"
#include "invoicing/invoice_calculation.hpp"

#include <cstddef>

namespace brindle {

// The entries table's rows that come with the view; the page asks for the others by range.
inline constexpr std::size_t kFirstPeriodRows = 50;

// `periodFilled`: both date fields hold a day. `seller`: the seller's details, which an e-invoice needs.
[[nodiscard]] Json createInvoiceView(const RecordList& projects, const InvoiceDraft& draft, bool periodFilled,
                                     const SellerDetails& seller);

// Rows `from` to `from + count` of the entries table, fewer at its end.
[[nodiscard]] Json periodRowsView(const InvoiceDraft& draft, std::size_t from, std::size_t count);

}  // namespace brindle
