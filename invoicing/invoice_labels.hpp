#pragma once
// The words an invoice prints, one table per invoice language. US English holds the texts every invoice
// printed before it had a language, and stands in for any tag that names none of the others.

#include <span>
#include <string>
#include <string_view>

namespace brindle {

// Labels come without their colon: `labelled` adds it the way the language writes it.
struct InvoiceLabels {
    std::string_view language;  // the tag: "de-DE"
    std::string_view colon;     // ":" or, in French, a no-break space and ":"
    // The header, the addressee and the two boxes of details.
    std::string_view date;
    std::string_view to;
    std::string_view invoiceNumber;
    std::string_view invoiceDate;
    std::string_view dueDate;
    std::string_view project;
    std::string_view periodStart;
    std::string_view periodEnd;
    // The table's heading.
    std::string_view description;
    std::string_view hours;
    std::string_view rate;
    std::string_view amount;
    // The totals.
    std::string_view subtotal;
    std::string_view vat;
    std::string_view depositApplied;
    std::string_view totalDue;
    // Tax details and notes.
    std::string_view vatId;
    std::string_view taxNumber;
    std::string_view vatExempt;
    std::string_view reverseCharge;
    std::string_view clientVatId;
    std::string_view supplierVatId;
    std::string_view thanks;
};

// The tag itself when it names an invoice language, else "en-US".
[[nodiscard]] std::string_view invoiceLanguage(std::string_view tag);

// The labels of invoiceLanguage(tag).
[[nodiscard]] const InvoiceLabels& invoiceLabels(std::string_view tag);

// Every invoice language, US English first.
[[nodiscard]] std::span<const InvoiceLabels* const> allInvoiceLabels();

// "Date:" followed by nothing, or "Date: 03/07/25" with a value.
[[nodiscard]] std::string labelled(const InvoiceLabels& labels, std::string_view label, std::string_view value = {});

}  // namespace brindle
