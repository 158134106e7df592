#pragma once
// The page's calls for the invoice manager ("invoice.*"); the reply shapes are those of
// invoicing/view/invoice_api.ts.
//
// invoice.open           {}                                               -> {today, headerBlock}  shown afresh
// invoice.createView     {projectId: id|null, periodStart, periodEnd}     -> the Create Invoice tab
// invoice.periodRows     {projectId, periodStart, periodEnd, from, count} -> rows of its entries table
// invoice.generate       {projectId, periodStart, periodEnd}              -> {success, filePath, today} or
//                                                                            {success: false, error}
// invoice.history        {from?, count?}                                  -> the history's view: {count, from, rows,
//                                                                            widest}, the first rows unless a range
// invoice.historyRows    {from, count}                                    -> the history's rows [from, from + count)
// invoice.details        {id, index?}                                     -> one invoice's details, or null
// invoice.advanceStatus  {id, index?, from?, count?}                      -> the view after one step of the cycle
// invoice.delete         {id, index?, from?, count?}                      -> the view without the invoice
// invoice.setHeaderBlock {text}                                           -> {}
// Period fields are Days, or "" while the field is empty. `index` is the row's place in the history: with it
// a call reaches the one invoice of that row even when several share its id or none has one.

#include "core/methods.hpp"
#include "invoicing/invoice_manager.hpp"

namespace brindle {

void addInvoiceMethods(MethodTable& methods, InvoiceManager& manager);

}  // namespace brindle
