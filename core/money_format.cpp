/*
 * Chooses who writes an amount: the plain forms of core/money.hpp for US dollars in US English, an
 * ICU number formatter for the rest. The public functions first turn the currency into an
 * upper-case code with currencyCodeOf, so "usd" and "USD" take the same branch.
 */
#include "core/money_format.hpp"

#include "core/billing.hpp"
#include "core/money.hpp"
#include "core/number_formatters.hpp"

namespace brindle {
namespace {

bool isUsEnglish(std::string_view language) {
    return formatLanguage(language) == kDefaultInvoiceLanguage;
}

// UNUM_ROUND_HALFUP takes exact halves away from zero, as roundToMinorUnits does: -350.5 yen
// becomes -351.
std::string icuAmountText(double amount, const std::string& code, std::string_view language) {
    const auto& formatter = numberFormatter(language, code, [&](icu::number::LocalizedNumberFormatter made) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::CurrencyUnit unit(icu::StringPiece(code.data(), static_cast<int32_t>(code.size())), status);
        // Negative zero, as from -0.004 rounded, is no debt.
        return made.unit(unit).roundingMode(UNUM_ROUND_HALFUP).sign(UNUM_SIGN_NEGATIVE);
    });
    return formattedNumber(formatter, amount, centsText(amount) + " " + code);
}

// Three ASCII letters, upper-cased; anything else reads as US dollars.
std::string currencyCodeOf(std::string_view currency) {
    std::string code;
    // ASCII ranges are compared by hand, so no locale takes part. "eur" gives "EUR"; "U$D" falls
    // out at the "$", "dollars" and an empty text at the length check.
    for (char c : currency) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') return std::string(kDefaultCurrency);
        code += c;
    }
    return code.size() == 3 ? code : std::string(kDefaultCurrency);
}

}  // namespace

std::string amountText(double amount, std::string_view currency, std::string_view language) {
    const std::string code = currencyCodeOf(currency);
    if (code == kDefaultCurrency && isUsEnglish(language)) return moneyText(amount);
    return icuAmountText(amount, code, language);
}

std::string deductionText(double amount, std::string_view currency, std::string_view language) {
    const std::string code = currencyCodeOf(currency);
    // depositText writes the minus itself, while the ICU branch has to negate the amount to get
    // one, so callers pass a deduction as a positive amount.
    if (code == kDefaultCurrency && isUsEnglish(language)) return depositText(amount);
    return icuAmountText(-amount, code, language);
}

std::string formatMoney(double amount, std::string_view currency) {
    const std::string code = currencyCodeOf(currency);
    if (code == kDefaultCurrency) return formatDollars(amount);
    return icuAmountText(amount, code, kDefaultInvoiceLanguage);
}

}  // namespace brindle
