/*
 * Does the week grid's calendar arithmetic on local dates, and turns dates and cells into text and
 * back. A moment in milliseconds becomes a LocalDate, is moved by whole days and becomes a moment
 * again through startOfDate, so no step adds hours. The start of a week feeds weekDates, whose
 * first date in turn feeds weekTitle. The parsers answer nullopt for text they do not accept.
 */
#include "tracking/week.hpp"

namespace brindle {
namespace {

using std::chrono::sys_days;

unsigned monthNumber(LocalDate date) {
    return static_cast<unsigned>(date.month());
}
unsigned dayNumber(LocalDate date) {
    return static_cast<unsigned>(date.day());
}

std::string monthSlashDay(LocalDate date) {
    return std::to_string(monthNumber(date)) + "/" + std::to_string(dayNumber(date));
}

}  // namespace

std::int64_t startOfDay(std::int64_t ms) {
    return startOfDate(localDate(ms));
}

std::int64_t startOfWeek(std::int64_t ms) {
    const LocalDate date = localDate(ms);
    const unsigned weekday = std::chrono::weekday{sys_days{date}}.c_encoding();  // 0 = Sunday
    // Sunday is 0 but closes the week, so it goes back six days; the other days go back to 1.
    // Sunday 2024-02-04 gives -6 and lands on 2024-01-29; Saturday gives 1 - 6 = -5.
    return startOfDate(plusDays(date, weekday == 0 ? -6 : 1 - static_cast<int>(weekday)));
}

std::optional<WeekStep> parseWeekStep(std::string_view text) {
    if (text == "prev") return WeekStep::Previous;
    if (text == "next") return WeekStep::Next;
    return std::nullopt;
}

std::int64_t navigateWeek(std::int64_t weekStart, WeekStep step) {
    return startOfDate(plusDays(localDate(weekStart), step == WeekStep::Next ? kDaysPerWeek : -kDaysPerWeek));
}

std::array<LocalDate, kDaysPerWeek> weekDates(std::int64_t weekStart) {
    const LocalDate monday = localDate(weekStart);
    std::array<LocalDate, kDaysPerWeek> dates{};
    for (int column = 0; column < kDaysPerWeek; ++column) {
        dates[static_cast<std::size_t>(column)] = plusDays(monday, column);
    }
    return dates;
}

std::string dayLabel(LocalDate date) {
    static constexpr const char* kNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    return std::string(kNames[std::chrono::weekday{sys_days{date}}.c_encoding()]) + " " + monthSlashDay(date);
}

std::string weekTitle(LocalDate monday) {
    const LocalDate sunday = plusDays(monday, kDaysPerWeek - 1);
    // The month is repeated only when the week runs into another one: 1/8 ends in 14, but 1/29
    // ends in 2/4.
    const std::string end =
        monthNumber(sunday) == monthNumber(monday) ? std::to_string(dayNumber(sunday)) : monthSlashDay(sunday);
    return "Week of " + monthSlashDay(monday) + " - " + end;
}

std::string cellKey(std::string_view day, int slot) {
    std::string key(day);
    key += '|';
    key += std::to_string(slot);
    return key;
}

std::optional<CellRef> parseCellKey(std::string_view key) {
    const auto bar = key.find('|');
    // The first bar separates; a second one would become part of the slot text.
    if (bar == std::string_view::npos || !parseDay(key.substr(0, bar))) return std::nullopt;
    const auto slot = parseSlot(key.substr(bar + 1));
    if (!slot) return std::nullopt;
    return CellRef{std::string(key.substr(0, bar)), *slot};
}

}  // namespace brindle
