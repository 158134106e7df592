#pragma once
// Amounts with their currency, as a language writes them. US English in US dollars keeps the forms of
// core/money.hpp to the byte; every other language or currency is written by ICU for the language's region:
// "1.036,79 €" in German euros, "¥1,037" in US English yen, "KWD 1.500" with the dinar's three decimals. A
// language that is not an invoice language reads as US English; a currency that is not three letters reads as
// US dollars. Nothing here reads the process locale, and any thread may call these.

#include <string>
#include <string_view>

namespace brindle {

// The amount with its currency, rounded to the currency's decimals, exact halves away from zero. US English in
// US dollars is the invoicing form: "$1234.50", "$-200.00".
[[nodiscard]] std::string amountText(double amount, std::string_view currency, std::string_view language);

// An amount taken off, such as a deposit: "-$500.00", "-500,00 €".
[[nodiscard]] std::string deductionText(double amount, std::string_view currency, std::string_view language);

// The summary form, US English with thousands separators: "$1,234.50" and "-$350.00" as formatDollars writes
// them, "€1,036.79", "¥1,037".
[[nodiscard]] std::string formatMoney(double amount, std::string_view currency);

}  // namespace brindle
