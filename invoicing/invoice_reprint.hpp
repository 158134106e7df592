#pragma once
// What an issued invoice printed, read back from its record, so that its PDF can be saved again exactly as it
// was first written. Records of projects with billing settings keep everything printed; older records keep only
// the numbers and dates, and the rest comes from today's project and entries, as it did when they were made.

#include "core/billing.hpp"
#include "core/json.hpp"
#include "core/record_list.hpp"
#include "invoicing/invoice_document_data.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brindle {

// The moment an invoice was issued, which its id holds in ms since 1970; nothing when the id is no such number.
// Its PDF carries this as its creation date, so that every copy of it is the same file.
[[nodiscard]] std::optional<std::int64_t> issuedAtMs(std::string_view invoiceId);

// The members a record keeps so that it can be printed again without its project: "projectName" and
// "lineItems" as [{description, hours, rate, amount}].
[[nodiscard]] Json printedMembers(const InvoiceDocumentData& data);

// The members a record of an e-invoice keeps beside those, so that its structured data can be made again from the
// record alone: "eInvoice", "buyerCountryCode", "buyerReference" and the seller's e-invoice details as
// "sellerLegalName", "sellerStreet", "sellerPostcode", "sellerCity", "sellerCountryCode", "sellerIban", "sellerBic".
// None for an invoice that is no e-invoice.
[[nodiscard]] Json eInvoiceMembers(const BillingSettings& billing, const SellerDetails& seller);

// Today's sources for what an older record does not keep.
struct ReprintSources {
    const Json* project = nullptr;           // null when the project was deleted
    std::span<const Record* const> entries;  // the invoice's time entries that still exist, in stored order
    std::string headerBlock;
    SellerDetails seller;
};

inline constexpr std::string_view kReprintNeedsProject =
    "This invoice was issued before invoices kept their line items, and its project no longer exists, "
    "so it cannot be saved again.";

// The document the invoice printed: what its record keeps, the rest from `today`. Fails, with what the user is
// told, when the record lacks what only its deleted project could give.
[[nodiscard]] std::expected<InvoiceDocumentData, std::string> reprintData(const Json& invoice,
                                                                          const ReprintSources& today);

}  // namespace brindle
