#pragma once
// Amounts and the VAT line as the invoice manager's screens write them in a project's or an invoice's currency.
// The screens stay in US English whatever the invoice's language; US dollars keep the application's own forms,
// so a project without billing settings reads as it always has.

#include "core/billing.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace brindle {

// "$1234.50" for US dollars, else as US English writes the currency: "€1,234.50", "¥1,235".
[[nodiscard]] std::string amountIn(double amount, std::string_view currency);
// A deducted deposit: "-$500.00", "-€500.00".
[[nodiscard]] std::string deductedIn(double amount, std::string_view currency);

// The VAT line of an invoice billed with `billing`, a caption and an amount: "VAT (19%): €165.54",
// "VAT (exempt): €0.00", "VAT (reverse charge): €0.00"; nothing without VAT. The reason and the parties' VAT IDs
// are printed on the invoice itself.
[[nodiscard]] std::optional<std::string> vatLine(const BillingSettings& billing, double vat);

}  // namespace brindle
