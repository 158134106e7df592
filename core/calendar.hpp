#pragma once
// The local calendar: `Day` texts (YYYY-MM-DD), quarter-hour slots, and the dates of moments.
// Moments are milliseconds since 1970-01-01 UTC; every calendar question goes through the process
// time zone.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brindle {

using LocalDate = std::chrono::year_month_day;

inline constexpr int kSlotsPerDay = 96;

[[nodiscard]] LocalDate localDate(std::int64_t ms);
// The first moment of a local date: its midnight, or the end of a clock change that skipped it.
[[nodiscard]] std::int64_t startOfDate(LocalDate date);
// Calendar days on or back, across month and year ends.
[[nodiscard]] LocalDate plusDays(LocalDate date, int count);

[[nodiscard]] std::string dayText(LocalDate date);  // the stored Day: 2024-01-29
// The local date and time of a moment to the second, for file names: 2026-12-15-203000.
[[nodiscard]] std::string localStampText(std::int64_t ms);
// Nothing unless the text is a Day of a real date.
[[nodiscard]] std::optional<LocalDate> parseDay(std::string_view text);
[[nodiscard]] std::string slotLabel(int slot);  // 09:15
// Nothing unless the text is a whole number from 0 to 95.
[[nodiscard]] std::optional<int> parseSlot(std::string_view text);

}  // namespace brindle
