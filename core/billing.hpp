#pragma once
// A project's optional billing settings (currency, invoice language, VAT, payment terms) and the seller's tax
// details. Every field is optional in the stored records: a project that sets none of them bills exactly as one
// made before they existed, in US dollars and US English, with no tax, due in 30 days.

#include "core/json.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace brindle {

enum class VatMode { None, Standard, Exempt, ReverseCharge };

// The stored texts: "none", "standard", "exempt", "reverseCharge".
[[nodiscard]] std::string_view vatModeText(VatMode mode);
// Nothing for any other text.
[[nodiscard]] std::optional<VatMode> parseVatMode(std::string_view text);

inline constexpr std::string_view kDefaultCurrency = "USD";
inline constexpr std::string_view kDefaultInvoiceLanguage = "en-US";
inline constexpr int kDefaultPaymentTermsDays = 30;

// The project's settings as it bills with them. A field that is missing, of the wrong kind or out of its range
// reads as its default, so a damaged or foreign record still bills as today's invoice does.
struct BillingSettings {
    std::string currency{kDefaultCurrency};         // an ISO 4217 code
    std::string language{kDefaultInvoiceLanguage};  // one of the invoice languages' tags
    VatMode vatMode = VatMode::None;
    double vatRate = 0;  // percent, 0 to 100; used only with VatMode::Standard
    std::string vatExemptReason;
    std::string clientVatId;
    int paymentTermsDays = kDefaultPaymentTermsDays;
};

// The project record's members: "currency", "invoiceLanguage", "vatMode", "vatRate", "vatExemptReason",
// "clientVatId", "paymentTermsDays".
[[nodiscard]] BillingSettings billingOf(const Json& project);

// The seller's tax details, kept under keys::sellerDetails as {"vatId", "taxNumber"}; empty when not set.
struct SellerDetails {
    std::string vatId;
    std::string taxNumber;
};

[[nodiscard]] SellerDetails sellerDetailsOf(const Json& stored);

}  // namespace brindle
