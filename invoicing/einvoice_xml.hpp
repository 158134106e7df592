#pragma once
// An invoice's structured data for a buyer's system: the UN/CEFACT Cross Industry Invoice (CII) document of the
// EN 16931 core (guideline "urn:cen.eu:en16931:2017"), as the e-invoice PDF embeds it and the history exports it.

#include "invoicing/invoice_document_data.hpp"

#include <string>

namespace brindle {

inline constexpr std::string_view kEInvoiceGuideline = "urn:cen.eu:en16931:2017";

// The UTF-8 XML document of the invoice as printed, with `data.billing` and `data.seller` carrying the e-invoice
// fields (see eInvoiceMissing). One line per invoice line item, in hours (unit code HUR) at the rate; the VAT
// category from the VAT mode (S, E, AE, or O without VAT); the deposit as the amount already paid, so that the
// amount due is the printed total; credit transfer to the seller's IBAN. Amounts have the currency's decimals.
// Text the XML cannot hold (control characters, malformed UTF-8) is dropped or replaced. Throws std::bad_alloc
// when the XML library runs out of memory.
[[nodiscard]] std::string eInvoiceXml(const InvoiceDocumentData& data);

}  // namespace brindle
