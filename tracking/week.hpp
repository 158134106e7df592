#pragma once
// The weeks of the week grid: Monday to Sunday in the local calendar.

#include "core/calendar.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brindle {

inline constexpr int kDaysPerWeek = 7;

[[nodiscard]] std::int64_t startOfDay(std::int64_t ms);
// Local midnight of the Monday of the moment's week; a Sunday belongs to the week before it.
[[nodiscard]] std::int64_t startOfWeek(std::int64_t ms);

enum class WeekStep { Previous, Next };
[[nodiscard]] std::optional<WeekStep> parseWeekStep(std::string_view text);  // "prev" or "next"
// Seven calendar days back or on, so a daylight-saving change never shifts the week.
[[nodiscard]] std::int64_t navigateWeek(std::int64_t weekStart, WeekStep step);

// The dates of the seven columns, Monday first.
[[nodiscard]] std::array<LocalDate, kDaysPerWeek> weekDates(std::int64_t weekStart);

[[nodiscard]] std::string dayLabel(LocalDate date);     // Mon 1/29
[[nodiscard]] std::string weekTitle(LocalDate monday);  // Week of 1/29 - 2/4

// One grid cell, named by its column's Day and its slot: 2024-01-08|36.
struct CellRef {
    std::string day;
    int slot = 0;
    friend bool operator==(const CellRef&, const CellRef&) = default;
};
[[nodiscard]] std::string cellKey(std::string_view day, int slot);
// Nothing unless the key names a real date and a slot from 0 to 95.
[[nodiscard]] std::optional<CellRef> parseCellKey(std::string_view key);

}  // namespace brindle
