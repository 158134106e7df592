#pragma once
// Invoice days as the views show them: the stored calendar date in the system locale's numeric
// date form, never shifted by the time zone.

#include <string>
#include <string_view>

namespace brindle {

// "2025-03-07" -> "3/7/2025" in US English and the C locale; other locales keep their order and
// separator. "Invalid Date" when the text names no real date.
[[nodiscard]] std::string formatDisplayDate(std::string_view day);

// The same with the locale's date pattern given, as strftime's %x would read it ("%d.%m.%Y").
[[nodiscard]] std::string formatDisplayDate(std::string_view day, std::string_view localePattern);

}  // namespace brindle
