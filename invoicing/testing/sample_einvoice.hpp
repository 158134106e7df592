/*
 * Fills in an invoice whose amounts agree with one another, for a chosen VAT mode, currency,
 * deposit and set of items. The fixed seller and buyer details go on top of the plain sample
 * invoice; then line amounts, subtotal, VAT and total are derived in that order, each from the
 * rounded results before it.
 */
#pragma once
// An e-invoice as generation hands it over: the sample invoice with every field an e-invoice needs, line items
// billed at the rate and the totals worked out in the currency's minor unit, as invoice calculation does.

#include "core/billing.hpp"
#include "core/money.hpp"
#include "invoicing/testing/sample_invoice.hpp"

#include <string>
#include <utility>
#include <vector>

namespace brindle::testing {

struct EInvoiceCase {
    VatMode vatMode = VatMode::Standard;
    std::string currency = "EUR";
    double deposit = 0;
    std::vector<LineItem> items{{"Design", 12.25, 87.5, 0}, {"Build", 30.75, 87.5, 0}};
};

inline InvoiceDocumentData sampleEInvoice(const EInvoiceCase& c) {
    InvoiceDocumentData data = sampleInvoice();
    // The empty line in the middle makes readers of the address cope with a blank part.
    data.clientAddress = "Unit 4\nHarbour Road 12\n\n20457 Hamburg";
    data.billing.currency = c.currency;
    data.billing.vatMode = c.vatMode;
    data.billing.vatRate = c.vatMode == VatMode::Standard ? 19 : 0;
    data.billing.vatExemptReason =
        c.vatMode == VatMode::Exempt ? "Exempt under Article 132 of Directive 2006/112/EC" : "";
    data.billing.clientVatId = "DE123456789";
    data.billing.paymentTermsDays = 30;
    data.billing.buyerCountryCode = "DE";
    data.billing.buyerReference = "04011000-12345-34";
    data.billing.eInvoice = true;
    data.seller = {.vatId = "FR40303265045",
                   .taxNumber = "12/345/67890",
                   .legalName = "Atelier Lumen SARL",
                   .street = "3 rue des Lilas",
                   .postcode = "75011",
                   .city = "Paris",
                   .countryCode = "FR",
                   .iban = "FR7630006000011234567890189",
                   .bic = "AGRIFRPP"};
    const int digits = currencyMinorDigits(c.currency);
    data.lineItems = c.items;
    data.subtotal = 0;
    for (LineItem& item : data.lineItems) {
        // In euros both default items fall on half a cent, 12.25 * 87.5 = 1071.875 and 30.75 *
        // 87.5 = 2690.625, so rounding each line before adding can give another subtotal than
        // rounding once at the end.
        item.amount = roundToMinorUnits(item.hours * item.rate, digits);
        data.subtotal = roundToMinorUnits(data.subtotal + item.amount, digits);
    }
    data.vatAmount = c.vatMode == VatMode::Standard ? vatAmountOf(data.subtotal, data.billing.vatRate, digits) : 0;
    data.deposit = c.deposit;
    // The deposit comes off after VAT, so the tax is still worked out on the whole subtotal.
    data.total = roundToMinorUnits(data.subtotal + data.vatAmount - c.deposit, digits);
    return data;
}

}  // namespace brindle::testing
