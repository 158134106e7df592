#pragma once
// The invoice the tests and benchmarks print: one March 2025 invoice of a web project, without line items.

#include "invoicing/invoice_document_data.hpp"

namespace brindle::testing {

inline InvoiceDocumentData sampleInvoice() {
    InvoiceDocumentData data;
    data.invoiceNumber = "INV-202503-004";
    data.invoiceDate = "2025-03-07";
    data.dueDate = "2025-04-06";
    data.periodStart = "2025-03-01";
    data.periodEnd = "2025-03-07";
    data.projectName = "Website Redesign";
    data.clientName = "Northwind Traders";
    return data;
}

}  // namespace brindle::testing
