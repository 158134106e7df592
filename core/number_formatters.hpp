#pragma once
// ICU's number formatters for the invoice languages, shared by every text that writes an amount, an hour count or
// a percentage for a language: a formatter is made once per language and purpose and kept for the life of the
// process, and any thread may use it. Nothing here reads the process locale.

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <functional>
#include <string>
#include <string_view>

namespace brindle {

// The tag itself when it names an invoice language, else "en-US".
[[nodiscard]] std::string_view formatLanguage(std::string_view tag);
// The ICU locale of formatLanguage(tag).
[[nodiscard]] icu::Locale formatLocale(std::string_view tag);

using MakeNumberFormatter = std::function<icu::number::LocalizedNumberFormatter(icu::number::LocalizedNumberFormatter)>;

// The formatter for the language and a purpose (a currency code, "hours", "percent"), made by `make` from the
// language's plain formatter the first time it is asked for. The reference stays valid for the process.
[[nodiscard]] const icu::number::LocalizedNumberFormatter& numberFormatter(std::string_view language,
                                                                           std::string_view purpose,
                                                                           const MakeNumberFormatter& make);

// The value as the formatter writes it; `fallback` when ICU fails.
[[nodiscard]] std::string formattedNumber(const icu::number::LocalizedNumberFormatter& formatter, double value,
                                          std::string fallback);

}  // namespace brindle
