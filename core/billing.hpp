#pragma once
// A project's optional billing settings (currency, invoice language, VAT, payment terms) and the seller's tax
// details. Every field is optional in the stored records: a project that sets none of them bills exactly as one
// made before they existed, in US dollars and US English, with no tax, due in 30 days.

#include "core/json.hpp"

#include <array>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

enum class VatMode { None, Standard, Exempt, ReverseCharge };

// The stored texts: "none", "standard", "exempt", "reverseCharge".
[[nodiscard]] std::string_view vatModeText(VatMode mode);
// Nothing for any other text.
[[nodiscard]] std::optional<VatMode> parseVatMode(std::string_view text);

inline constexpr std::string_view kDefaultCurrency = "USD";
inline constexpr std::string_view kDefaultInvoiceLanguage = "en-US";
inline constexpr int kDefaultPaymentTermsDays = 30;
inline constexpr int kMostPaymentTermsDays = 365;

// The languages an invoice can be printed in, as their tags: "en-US", "en-GB", "de-DE", "fr-FR", "es-ES", "it-IT",
// "nl-NL", "pt-PT".
[[nodiscard]] std::span<const std::string_view> invoiceLanguages();
[[nodiscard]] bool isInvoiceLanguage(std::string_view tag);

// A currency in use today by its ISO 4217 code, as ICU knows it: "EUR" is one, "eur", "XYZ" and the retired "DEM"
// are not.
[[nodiscard]] bool isCurrencyCode(std::string_view code);
// The decimals of the currency's minor unit: 0 for JPY, 2 for EUR and USD, 3 for KWD; 2 for a code that is none.
[[nodiscard]] int currencyMinorDigits(std::string_view code);

// The symbol an English label writes the currency with: "$" for USD and for a code that is none, "€", "¥", "£";
// a currency with no symbol of its own is written by its code, "KWD".
[[nodiscard]] std::string currencySymbol(std::string_view code);

struct CurrencyChoice {
    std::string code;
    std::string name;  // in English: "Euro", "Japanese Yen"
};
// Every currency isCurrencyCode takes, by code.
[[nodiscard]] const std::vector<CurrencyChoice>& currencyChoices();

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
    std::string buyerCountryCode{};  // ISO 3166-1 alpha-2, or empty
    std::string buyerReference{};    // the buyer's routing reference for e-invoices, or empty
    bool eInvoice = false;           // generation also makes the invoice's structured data
};

// The project record's members: "currency", "invoiceLanguage", "vatMode", "vatRate", "vatExemptReason",
// "clientVatId", "paymentTermsDays", "buyerCountryCode", "buyerReference" and "eInvoice" (true or absent).
[[nodiscard]] BillingSettings billingOf(const Json& project);

// The project sets one of those members to anything but empty text: only then do its invoices carry what they
// were billed with, so a project that never set one bills and stores exactly as before.
[[nodiscard]] bool hasBillingFields(const Json& project);

// The VAT on `net` at `ratePercent`, rounded once to the currency's minor unit of `digits` decimals, ties away
// from zero, from the decimal values of the net and the rate (a rate has at most two decimals): 100.10 at 5 % is
// 5.01, although the nearest double to 100.10 × 5 / 100 lies below 5.005.
[[nodiscard]] double vatAmountOf(double net, double ratePercent, int digits);

// What stops a generation with these settings, as the user is told it; nothing when none does.
[[nodiscard]] std::optional<std::string> billingRefusal(const BillingSettings& billing);
inline constexpr std::string_view kReverseChargeNeedsClientVatId =
    "Reverse charge needs the client's VAT ID: enter it in the project settings.";

// The seller's tax details, kept under keys::sellerDetails as {"vatId", "taxNumber"}, and what an e-invoice needs
// beside them, kept only when set: "legalName", "street", "postcode", "city", "countryCode", "iban", "bic".
// Empty when not set.
struct SellerDetails {
    std::string vatId;
    std::string taxNumber;
    std::string legalName{};
    std::string street{};
    std::string postcode{};
    std::string city{};
    std::string countryCode{};  // ISO 3166-1 alpha-2
    std::string iban{};         // upper-case, without spaces
    std::string bic{};
};

// Each seller detail by its key in the stored details and in the settings call, by its key in an issued invoice's
// record, and whether only an e-invoice needs it (such a detail is given and stored only when set).
struct SellerMember {
    std::string_view key;
    std::string_view recordKey;
    std::string SellerDetails::*field;
    bool eInvoiceOnly;
};
inline constexpr std::array<SellerMember, 9> kSellerMembers = {{
    {"vatId", "sellerVatId", &SellerDetails::vatId, false},
    {"taxNumber", "sellerTaxNumber", &SellerDetails::taxNumber, false},
    {"legalName", "sellerLegalName", &SellerDetails::legalName, true},
    {"street", "sellerStreet", &SellerDetails::street, true},
    {"postcode", "sellerPostcode", &SellerDetails::postcode, true},
    {"city", "sellerCity", &SellerDetails::city, true},
    {"countryCode", "sellerCountryCode", &SellerDetails::countryCode, true},
    {"iban", "sellerIban", &SellerDetails::iban, true},
    {"bic", "sellerBic", &SellerDetails::bic, true},
}};

[[nodiscard]] SellerDetails sellerDetailsOf(const Json& stored);
// The stored object: "vatId" and "taxNumber" always, the others only when not empty, so that details without them
// are stored exactly as before they existed.
[[nodiscard]] Json sellerDetailsJson(const SellerDetails& details);

// A country code as typed: two letters A-Z around white space, upper-cased; empty stays empty.
[[nodiscard]] std::expected<std::string, std::string> checkedCountryCode(std::string_view text);
inline constexpr std::string_view kCountryCodeRefusal = "Country code must be two letters, such as DE.";
// An IBAN as typed: spaces dropped, upper-cased, then a country code, two check digits and up to 30 letters or
// digits whose check digits hold (ISO 13616 mod 97); empty stays empty.
[[nodiscard]] std::expected<std::string, std::string> checkedIban(std::string_view text);
inline constexpr std::string_view kIbanRefusal = "IBAN is not valid: check its letters and digits.";

// The first thing an e-invoice needs that these settings lack, as the user is told it ("E-invoice: the seller's
// country code is missing"); nothing when the project makes no e-invoice or nothing is missing.
[[nodiscard]] std::optional<std::string> eInvoiceMissing(const BillingSettings& billing, const SellerDetails& seller,
                                                         std::string_view clientName);
// The most decimals an e-invoice's amounts may have.
inline constexpr int kEInvoiceMostDecimals = 2;

}  // namespace brindle
