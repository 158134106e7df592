#pragma once
// Amounts, dates, hour counts and percentages as an invoice in one of the invoice languages writes them.
// US English in US dollars keeps the forms of core/money.hpp and formatInvoiceDate to the byte ("$1234.50",
// "-$500.00", "03/07/25"); every other language or currency is written by ICU for the language's region:
// "1.036,79 €" in German euros, "¥1,037" in US English yen, "KWD 1.500" with the dinar's three decimals. A
// language that is not an invoice language reads as US English, as the labels do; a currency that is not three
// letters reads as US dollars. Nothing here reads the process locale.
//
// ICU's formatters are made once per language and currency and kept for the life of the process; any thread
// may call these.

#include <string>
#include <string_view>

namespace brindle {

// The amount with its currency, rounded to the currency's decimals, exact halves away from zero.
[[nodiscard]] std::string amountText(double amount, std::string_view currency, std::string_view language);

// An amount taken off, such as a deposit: "-$500.00", "-500,00 €".
[[nodiscard]] std::string deductionText(double amount, std::string_view currency, std::string_view language);

// A Day text (YYYY-MM-DD) as a numeric date with the full year: "17.12.2026", "17/12/2026"; US English keeps
// "12/17/26". A text that is no real date is returned as it is.
[[nodiscard]] std::string invoiceDayText(std::string_view day, std::string_view language);

// Hours with up to two decimals and no grouping: "12.25", "12,25"; US English keeps hoursText.
[[nodiscard]] std::string hourCountText(double hours, std::string_view language);

// A rate in percent with up to two decimals: "19%", "19 %", "5,5 %".
[[nodiscard]] std::string percentText(double percent, std::string_view language);

}  // namespace brindle
