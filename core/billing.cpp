/*
 * Turns a project's stored JSON into settings that can be billed with, computes VAT, and checks
 * what an invoice or e-invoice needs. Reading is lenient and typing is strict: billingOf replaces
 * an unusable value with its default, while checkedCountryCode and checkedIban hand back a refusal
 * text. The currency functions share one sorted list taken from ICU on first use, and a code is
 * looked up there before ICU is asked about it. Seller details pass to and from JSON through the
 * kSellerMembers table. billingRefusal and eInvoiceMissing then look at the finished settings and
 * return a message, or nothing.
 */
#include "core/billing.hpp"

#include "core/money.hpp"

#include <unicode/ucurr.h>
#include <unicode/uenum.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace brindle {
namespace {

// Read in both directions, by vatModeText and parseVatMode. A mode without a row here would be
// written as "none" and so be read back as VatMode::None.
constexpr std::array<std::pair<VatMode, std::string_view>, 4> kVatModes = {{
    {VatMode::None, "none"},
    {VatMode::Standard, "standard"},
    {VatMode::Exempt, "exempt"},
    {VatMode::ReverseCharge, "reverseCharge"},
}};

constexpr std::array<std::string_view, 8> kInvoiceLanguages = {"en-US", "en-GB", "de-DE", "fr-FR",
                                                               "es-ES", "it-IT", "nl-NL", "pt-PT"};

// The members billingOf reads. A member read there but not listed here would not make
// hasBillingFields true by itself.
constexpr std::array<std::string_view, 10> kBillingMembers = {
    "currency",    "invoiceLanguage",  "vatMode",          "vatRate",        "vatExemptReason",
    "clientVatId", "paymentTermsDays", "buyerCountryCode", "buyerReference", "eInvoice"};

// Plain ASCII ranges, independent of the locale: the bytes of a letter such as "É" in UTF-8 fall
// outside both.
bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// ICU takes a currency code as a terminated UTF-16 text.
using CurrencyCode = std::array<UChar, 4>;

// At most three of the four units are filled, so the last stays zero and ends the text. A longer
// text is cut: "EURO" would become "EUR", which is why callers taking outside text ask
// isCurrencyCode first.
CurrencyCode utf16Code(std::string_view code) {
    CurrencyCode text{};
    for (std::size_t i = 0; i < 3 && i < code.size(); ++i) text[i] = static_cast<UChar>(code[i]);
    return text;
}

// The currency's name or symbol as English writes it.
std::string englishName(const CurrencyCode& code, UCurrNameStyle style) {
    UErrorCode status = U_ZERO_ERROR;
    UBool isChoiceFormat = false;
    int32_t length = 0;
    const UChar* name = ucurr_getName(code.data(), "en", style, &isChoiceFormat, &length, &status);
    if (U_FAILURE(status) || name == nullptr) return {};
    // One UTF-16 unit needs at most three bytes in UTF-8, so this holds any name; the resize below
    // cuts it to what was written.
    std::string utf8(static_cast<std::size_t>(length) * 3, '\0');
    int32_t written = 0;
    // A successful lookup can still leave a warning in the status, such as one for a fallback
    // locale.
    status = U_ZERO_ERROR;
    u_strToUTF8(utf8.data(), static_cast<int32_t>(utf8.size()), &written, name, length, &status);
    if (U_FAILURE(status)) return {};
    utf8.resize(static_cast<std::size_t>(written));
    return utf8;
}

// Read once: ICU's list of the codes in use today, without the retired ones and the metals and funds.
std::vector<CurrencyChoice> readCurrencyChoices() {
    std::vector<CurrencyChoice> choices;
    UErrorCode status = U_ZERO_ERROR;
    UEnumeration* codes = ucurr_openISOCurrencies(UCURR_COMMON | UCURR_NON_DEPRECATED, &status);
    // With an empty list isCurrencyCode takes no code, and billingOf falls back to the default
    // currency.
    if (U_FAILURE(status)) return choices;
    while (const char* code = uenum_next(codes, nullptr, &status)) {
        if (U_FAILURE(status)) break;
        // The enumeration's text lasts only until the next step, so the choice keeps its own copy.
        choices.push_back({code, englishName(utf16Code(code), UCURR_LONG_NAME)});
    }
    uenum_close(codes);
    // isCurrencyCode searches by halves and relies on this order.
    std::ranges::sort(choices, {}, &CurrencyChoice::code);
    return choices;
}

// A member that is missing, not a string or empty gives the fallback: a currency stored as the
// number 5 reads as "USD".
std::string textOr(const Json& record, std::string_view name, std::string_view fallback) {
    const Json* value = findMember(record, name);
    if (!value || !value->is_string() || value->get_ref<const std::string&>().empty()) return std::string(fallback);
    return value->get<std::string>();
}

}  // namespace

std::span<const std::string_view> invoiceLanguages() {
    return kInvoiceLanguages;
}

bool isInvoiceLanguage(std::string_view tag) {
    return std::ranges::find(kInvoiceLanguages, tag) != kInvoiceLanguages.end();
}

// The list is built on the first call and kept, so the reference stays valid for later callers.
const std::vector<CurrencyChoice>& currencyChoices() {
    static const std::vector<CurrencyChoice> choices = readCurrencyChoices();
    return choices;
}

bool isCurrencyCode(std::string_view code) {
    return std::ranges::binary_search(currencyChoices(), code, {},
                                      [](const CurrencyChoice& choice) -> std::string_view { return choice.code; });
}

int currencyMinorDigits(std::string_view code) {
    // Checked before the conversion, which would cut a longer text to three letters and answer for
    // another currency.
    if (!isCurrencyCode(code)) return 2;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t digits = ucurr_getDefaultFractionDigits(utf16Code(code).data(), &status);
    return U_FAILURE(status) ? 2 : static_cast<int>(digits);
}

std::string currencySymbol(std::string_view code) {
    if (!isCurrencyCode(code)) return "$";
    std::string symbol = englishName(utf16Code(code), UCURR_SYMBOL_NAME);
    // When ICU gives no text, the code itself serves as the symbol.
    return symbol.empty() ? std::string(code) : symbol;
}

std::string_view vatModeText(VatMode mode) {
    for (const auto& [each, text] : kVatModes) {
        if (each == mode) return text;
    }
    return "none";
}

std::optional<VatMode> parseVatMode(std::string_view text) {
    for (const auto& [mode, each] : kVatModes) {
        if (each == text) return mode;
    }
    return std::nullopt;
}

BillingSettings billingOf(const Json& project) {
    BillingSettings settings;
    settings.currency = textOr(project, "currency", kDefaultCurrency);
    // textOr covers a missing or empty member; this covers a text that is no current code, such as
    // "XYZ".
    if (!isCurrencyCode(settings.currency)) settings.currency = kDefaultCurrency;
    settings.language = textOr(project, "invoiceLanguage", kDefaultInvoiceLanguage);
    if (!isInvoiceLanguage(settings.language)) settings.language = kDefaultInvoiceLanguage;
    settings.vatMode = parseVatMode(textOr(project, "vatMode", "none")).value_or(VatMode::None);
    if (const Json* rate = findMember(project, "vatRate"); rate && rate->is_number()) {
        const double value = rate->get<double>();
        // Out of range leaves the default of 0 instead of clamping: 100.5 reads as 0, not 100.
        if (std::isfinite(value) && value >= 0 && value <= 100) settings.vatRate = value;
    }
    settings.vatExemptReason = textOr(project, "vatExemptReason", "");
    settings.clientVatId = textOr(project, "clientVatId", "");
    // A number written with a fraction, even 14.0, is not an integer in JSON terms and leaves the
    // default of 30.
    if (const Json* days = findMember(project, "paymentTermsDays"); days && days->is_number_integer()) {
        // Read wide and range-checked before narrowing, so a huge number cannot wrap into a valid
        // count of days.
        const auto value = days->get<long long>();
        if (value >= 0 && value <= kMostPaymentTermsDays) settings.paymentTermsDays = static_cast<int>(value);
    }
    // A refused code, such as "DEU", becomes empty, the same as one never set.
    settings.buyerCountryCode = checkedCountryCode(textOr(project, "buyerCountryCode", "")).value_or("");
    settings.buyerReference = textOr(project, "buyerReference", "");
    const Json* eInvoice = findMember(project, "eInvoice");
    settings.eInvoice = eInvoice && eInvoice->is_boolean() && eInvoice->get<bool>();
    return settings;
}

// Null and empty text count as unset, but a number counts even when it equals the default: a
// vatRate of 0 gives true.
bool hasBillingFields(const Json& project) {
    return std::ranges::any_of(kBillingMembers, [&](std::string_view name) {
        const Json* value = findMember(project, name);
        return value && !value->is_null() && !(value->is_string() && value->get_ref<const std::string&>().empty());
    });
}

double vatAmountOf(double net, double ratePercent, int digits) {
    const double scale = std::pow(10.0, digits);
    // In whole minor units times hundredths of a percent the product is exact while it stays below 2^63.
    if (std::isfinite(net) && std::fabs(net) * scale < 1e14 && ratePercent >= 0 && ratePercent <= 100) {
        // 100.10 at 5 % with two digits: 10010 units times 500 hundredths is 5005000; adding 5000
        // and dividing by 10000 gives 501, so 5.01. Units below 1e14 times at most 10000 stay
        // below 1e18, within 64 bits.
        const std::int64_t units = std::llround(net * scale);
        const std::int64_t hundredths = std::llround(ratePercent * 100);
        const std::int64_t product = units * hundredths;
        // Integer division drops the fraction, so half the divisor is added first. Working on the
        // magnitude and restoring the sign afterwards sends negative ties away from zero too.
        const std::int64_t rounded = (std::llabs(product) + 5'000) / 10'000;
        return static_cast<double>(product < 0 ? -rounded : rounded) / scale;
    }
    // For a net that is too large or not finite, or a rate outside 0 to 100, where the integer
    // product is not guaranteed to fit.
    return roundToMinorUnits(net * ratePercent / 100, digits);
}

std::optional<std::string> billingRefusal(const BillingSettings& billing) {
    if (billing.vatMode == VatMode::ReverseCharge && billing.clientVatId.empty()) {
        return std::string(kReverseChargeNeedsClientVatId);
    }
    return std::nullopt;
}

SellerDetails sellerDetailsOf(const Json& stored) {
    SellerDetails details;
    // Driven by the table, so a new row there is read here and written by sellerDetailsJson
    // without a change to either.
    for (const SellerMember& member : kSellerMembers) details.*member.field = textOr(stored, member.key, "");
    return details;
}

Json sellerDetailsJson(const SellerDetails& details) {
    Json stored = Json::object();
    for (const SellerMember& member : kSellerMembers) {
        const std::string& value = details.*member.field;
        if (!value.empty() || !member.eInvoiceOnly) stored[member.key] = value;
    }
    return stored;
}

std::expected<std::string, std::string> checkedCountryCode(std::string_view text) {
    std::string code;
    for (const char c : text) {
        // Blanks are dropped wherever they stand, so "D E" reads as "DE".
        if (c == ' ' || c == '\t') continue;
        if (!isAsciiLetter(c)) return std::unexpected(std::string(kCountryCodeRefusal));
        code += upper(c);
    }
    // Empty passes, since it means the code is not set.
    if (!code.empty() && code.size() != 2) return std::unexpected(std::string(kCountryCodeRefusal));
    return code;
}

std::expected<std::string, std::string> checkedIban(std::string_view text) {
    std::string iban;
    for (const char c : text) {
        if (c == ' ' || c == '\t') continue;
        if (!isAsciiLetter(c) && !isAsciiDigit(c)) return std::unexpected(std::string(kIbanRefusal));
        iban += upper(c);
    }
    // Returned before the shape test, which would refuse an empty text.
    if (iban.empty()) return iban;
    // The length comes first, so the four characters indexed after it exist.
    const bool shaped = iban.size() >= 5 && iban.size() <= 34 && isAsciiLetter(iban[0]) && isAsciiLetter(iban[1]) &&
                        isAsciiDigit(iban[2]) && isAsciiDigit(iban[3]);
    if (!shaped) return std::unexpected(std::string(kIbanRefusal));
    // The country and check digits move to the end, each letter reads as two digits (A = 10), and the whole
    // number leaves 1 when divided by 97; taken piecewise so that it never overflows.
    int remainder = 0;
    // "DE89 3704 0044 0532 0130 00" becomes "370400440532013000DE89".
    const std::string rotated = iban.substr(4) + iban.substr(0, 4);
    for (const char c : rotated) {
        const int value = isAsciiDigit(c) ? c - '0' : c - 'A' + 10;
        // A digit shifts the number by one place, a letter by two: remainder 5 followed by D (13)
        // gives 513, which leaves 28. The remainder is at most 96, so the value stays below 10000.
        remainder = (remainder * (value < 10 ? 10 : 100) + value) % 97;
    }
    if (remainder != 1) return std::unexpected(std::string(kIbanRefusal));
    return iban;
}

// The order of the tests decides which gap the user hears of first, and the tests fix that order.
std::optional<std::string> eInvoiceMissing(const BillingSettings& billing, const SellerDetails& seller,
                                           std::string_view clientName) {
    if (!billing.eInvoice) return std::nullopt;
    const auto missing = [](std::string_view what) { return "E-invoice: " + std::string(what) + " is missing"; };
    if (seller.legalName.empty()) return missing("the seller's legal name");
    if (seller.countryCode.empty()) return missing("the seller's country code");
    // Without VAT the seller's VAT ID must stay off the invoice, so the tax number is what identifies the seller.
    if (billing.vatMode == VatMode::None) {
        if (seller.taxNumber.empty()) return missing("the seller's tax number");
    } else if (seller.vatId.empty() && seller.taxNumber.empty()) {
        return missing("the seller's VAT ID or tax number");
    }
    if (clientName.empty()) return missing("the client's name");
    if (billing.buyerCountryCode.empty()) return missing("the client's country code");
    if (billing.vatMode == VatMode::ReverseCharge && billing.clientVatId.empty()) return missing("the client's VAT ID");
    if (billing.vatMode == VatMode::Exempt && billing.vatExemptReason.empty()) {
        return missing("the VAT exemption reason");
    }
    // Standard-rated VAT at 0 % is no rate an e-invoice takes: a zero rate is an exemption.
    if (billing.vatMode == VatMode::Standard && billing.vatRate == 0) return missing("the VAT rate");
    if (seller.iban.empty()) return missing("the IBAN");
    if (currencyMinorDigits(billing.currency) > kEInvoiceMostDecimals) {
        return "E-invoice: amounts in " + billing.currency + " have more decimals than an e-invoice allows";
    }
    // Street, postcode, city, BIC and buyer reference may be empty without holding an e-invoice
    // back.
    return std::nullopt;
}

}  // namespace brindle
