#pragma once
// The page's calls for the invoice manager ("invoice.*"); the reply shapes are those of
// invoicing/view/invoice_api.ts.
//
// invoice.open        {}                                                -> {today}  the manager is shown
// invoice.createView  {projectId: id|null, periodStart, periodEnd}      -> the Create Invoice tab
// invoice.periodRows  {projectId, periodStart, periodEnd, from, count}  -> rows of its entries table
// invoice.generate    {projectId, periodStart, periodEnd}               -> {success, filePath, today} or
//                                                                          {success: false, error}
// Period fields are Days, or "" while the field is empty.

#include "invoicing/invoice_manager.hpp"
#include "shell/channel.hpp"

namespace brindle {

void addInvoiceMethods(Channel& channel, InvoiceManager& manager);

}  // namespace brindle
