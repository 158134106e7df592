#pragma once
// Dates, hour counts and percentages as an invoice in one of the invoice languages writes them, and its amounts
// through core/money_format.hpp. US English keeps the forms of core/money.hpp and formatInvoiceDate to the byte
// ("1.5", "03/07/25"); every other language is written by ICU for the language's region. A language that is not
// an invoice language reads as US English, as the labels do. Nothing here reads the process locale.
//
// ICU's formatters are made once per language and kept for the life of the process; any thread may call these.

#include "core/money_format.hpp"

#include <string>
#include <string_view>

namespace brindle {

// A Day text (YYYY-MM-DD) as a numeric date with the full year: "17.12.2026", "17/12/2026"; US English keeps
// "12/17/26". A text that is no real date is returned as it is.
[[nodiscard]] std::string invoiceDayText(std::string_view day, std::string_view language);

// Hours with up to two decimals and no grouping: "12.25", "12,25"; US English keeps hoursText.
[[nodiscard]] std::string hourCountText(double hours, std::string_view language);

// A rate in percent with up to two decimals: "19%", "19 %", "5,5 %".
[[nodiscard]] std::string percentText(double percent, std::string_view language);

}  // namespace brindle
