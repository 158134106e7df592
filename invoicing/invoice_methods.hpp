#pragma once
// The page's calls for the invoice manager ("invoice.*"); what each takes and answers is written once, in
// invoicing/view/invoice_methods.ts. A history row's `index` is its place in the list: with it a call reaches
// the one invoice of that row even when several share its id or none has one.

#include "core/methods.hpp"
#include "invoicing/einvoice_export.hpp"
#include "invoicing/invoice_manager.hpp"

namespace brindle {

void addInvoiceMethods(MethodTable& methods, InvoiceManager& manager);
// "invoice.exportEInvoiceXml" on a history row.
void addEInvoiceMethods(MethodTable& methods, EInvoiceExport& exporter);

}  // namespace brindle
