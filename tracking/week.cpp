#include "tracking/week.hpp"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace brindle {
namespace {

using std::chrono::days;
using std::chrono::sys_days;

std::time_t toSeconds(std::int64_t ms) {
    // Floor, so moments before 1970 still fall into the right second.
    return static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
}

LocalDate plusDays(LocalDate date, int count) {
    return LocalDate{sys_days{date} + days{count}};
}

unsigned monthNumber(LocalDate date) {
    return static_cast<unsigned>(date.month());
}
unsigned dayNumber(LocalDate date) {
    return static_cast<unsigned>(date.day());
}

std::string monthSlashDay(LocalDate date) {
    return std::to_string(monthNumber(date)) + "/" + std::to_string(dayNumber(date));
}

std::optional<int> wholeNumber(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

LocalDate localDate(std::int64_t ms) {
    const std::time_t seconds = toSeconds(ms);
    std::tm fields{};
    localtime_r(&seconds, &fields);
    return LocalDate{std::chrono::year{fields.tm_year + 1900},
                     std::chrono::month{static_cast<unsigned>(fields.tm_mon + 1)},
                     std::chrono::day{static_cast<unsigned>(fields.tm_mday)}};
}

std::int64_t startOfDate(LocalDate date) {
    std::tm fields{};
    fields.tm_year = static_cast<int>(date.year()) - 1900;
    fields.tm_mon = static_cast<int>(monthNumber(date)) - 1;
    fields.tm_mday = static_cast<int>(dayNumber(date));
    // Let the zone decide whether summer time holds at that midnight; a midnight that a clock
    // change skipped resolves to the end of the gap, still on the same date.
    fields.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&fields)) * 1000;
}

std::int64_t startOfDay(std::int64_t ms) {
    return startOfDate(localDate(ms));
}

std::int64_t startOfWeek(std::int64_t ms) {
    const LocalDate date = localDate(ms);
    const unsigned weekday = std::chrono::weekday{sys_days{date}}.c_encoding();  // 0 = Sunday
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

std::string dayText(LocalDate date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()), monthNumber(date),
                  dayNumber(date));
    return text;
}

std::optional<LocalDate> parseDay(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    for (const std::size_t digit : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
        if (text[digit] < '0' || text[digit] > '9') return std::nullopt;
    }
    const LocalDate date{std::chrono::year{*wholeNumber(text.substr(0, 4))},
                         std::chrono::month{static_cast<unsigned>(*wholeNumber(text.substr(5, 2)))},
                         std::chrono::day{static_cast<unsigned>(*wholeNumber(text.substr(8, 2)))}};
    if (!date.ok()) return std::nullopt;
    return date;
}

std::string dayLabel(LocalDate date) {
    static constexpr const char* kNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    return std::string(kNames[std::chrono::weekday{sys_days{date}}.c_encoding()]) + " " + monthSlashDay(date);
}

std::string weekTitle(LocalDate monday) {
    const LocalDate sunday = plusDays(monday, kDaysPerWeek - 1);
    const std::string end =
        monthNumber(sunday) == monthNumber(monday) ? std::to_string(dayNumber(sunday)) : monthSlashDay(sunday);
    return "Week of " + monthSlashDay(monday) + " - " + end;
}

std::string slotLabel(int slot) {
    const int hour = slot / 4;
    const int minute = slot % 4 * 15;
    return {static_cast<char>('0' + hour / 10), static_cast<char>('0' + hour % 10), ':',
            static_cast<char>('0' + minute / 10), static_cast<char>('0' + minute % 10)};
}

std::string cellKey(std::string_view day, int slot) {
    std::string key(day);
    key += '|';
    key += std::to_string(slot);
    return key;
}

std::optional<CellRef> parseCellKey(std::string_view key) {
    const auto bar = key.find('|');
    if (bar == std::string_view::npos || !parseDay(key.substr(0, bar))) return std::nullopt;
    const auto slot = wholeNumber(key.substr(bar + 1));
    if (!slot || *slot < 0 || *slot >= kSlotsPerDay) return std::nullopt;
    return CellRef{std::string(key.substr(0, bar)), *slot};
}

}  // namespace brindle
