/*
 * Writes amounts for the screens by handing the shared formatters one fixed language, and sets the
 * VAT line's caption by the billing mode.
 */
#include "invoicing/amount_texts.hpp"

#include "core/json_text.hpp"
#include "core/money_format.hpp"

namespace brindle {

std::string amountIn(double amount, std::string_view currency) {
    return amountText(amount, currency, kDefaultInvoiceLanguage);
}

std::string deductedIn(double amount, std::string_view currency) {
    return deductionText(amount, currency, kDefaultInvoiceLanguage);
}

std::optional<std::string> vatLine(const BillingSettings& billing, double vat) {
    switch (billing.vatMode) {
        case VatMode::Standard:
            return "VAT (" + numberText(billing.vatRate) + "%): " + amountIn(vat, billing.currency);
        case VatMode::Exempt:
            // Exempt and reverse charge print zero whatever `vat` holds; only the standard mode
            // shows the amount passed in.
            return "VAT (exempt): " + amountIn(0, billing.currency);
        case VatMode::ReverseCharge:
            return "VAT (reverse charge): " + amountIn(0, billing.currency);
        case VatMode::None:
            break;
    }
    return std::nullopt;
}

}  // namespace brindle
