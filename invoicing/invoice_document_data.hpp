#pragma once
// What invoice creation hands to the invoice document, and the texts the document prints.

#include "core/billing.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

struct LineItem {
    std::string description;
    double hours = 0;  // a multiple of 0.25
    double rate = 0;   // dollars per hour
    double amount = 0;
};

struct InvoiceDocumentData {
    std::string invoiceNumber;
    std::string invoiceDate;  // Day texts: YYYY-MM-DD
    std::string dueDate;
    std::string periodStart;
    std::string periodEnd;
    std::string projectName;
    std::string clientName;
    std::string clientAddress;  // may hold line breaks
    std::string headerBlock;    // the business name, then its details, one per line
    std::vector<LineItem> lineItems;
    double subtotal = 0;
    double deposit = 0;  // 0 when none was deducted
    double total = 0;    // subtotal + vatAmount - deposit
    // The billing settings it was made with; their defaults print today's US dollar invoice with no tax.
    BillingSettings billing{};
    double vatAmount = 0;  // in the currency's minor unit; 0 unless billing.vatMode is Standard
    SellerDetails seller{};
    // The moment the invoice was issued, which the PDF gives as its creation date; none: the moment it is drawn.
    std::optional<std::int64_t> createdMs{};
};

struct HeaderBlockParts {
    std::string businessName;
    std::string details;
};

// Splits at the first LF only; nothing is trimmed and empty lines stay.
HeaderBlockParts splitHeaderBlock(std::string_view headerBlock);

// "2025-03-07" -> "03/07/25", read as a date of the local calendar.
std::string formatInvoiceDate(std::string_view day);

}  // namespace brindle
