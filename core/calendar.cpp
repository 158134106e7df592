/*
 * Turns millisecond moments into local dates and stamps, and converts dates and quarter-hour slots
 * to and from text. Moments are first cut to whole seconds, then split into fields by the C
 * library in the process time zone; startOfDate goes the other way through mktime. Day arithmetic
 * and date checks stay in std::chrono and never ask the zone. Both parsers rely on wholeNumber and
 * answer bad text with nullopt.
 */
#include "core/calendar.hpp"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace brindle {
namespace {

// -1 ms gives (-1 - 999) / 1000 = -1, the last second of 1969, where plain division would give 0.
std::time_t toSeconds(std::int64_t ms) {
    // Floor, so moments before 1970 still fall into the right second.
    return static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
}

unsigned monthNumber(LocalDate date) {
    return static_cast<unsigned>(date.month());
}
unsigned dayNumber(LocalDate date) {
    return static_cast<unsigned>(date.day());
}

// from_chars takes a leading minus but no plus sign or space, and stops at the first character
// that does not fit, so the end check is what refuses "3x".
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

LocalDate plusDays(LocalDate date, int count) {
    // Counting in days keeps the result a real date: 2024-01-31 plus 30 becomes 2024-03-01.
    return LocalDate{std::chrono::sys_days{date} + std::chrono::days{count}};
}

std::string dayText(LocalDate date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()), monthNumber(date),
                  dayNumber(date));
    return text;
}

std::string localStampText(std::int64_t ms) {
    const std::time_t seconds = toSeconds(ms);
    std::tm fields{};
    localtime_r(&seconds, &fields);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d-%H%M%S", &fields);
    return text;
}

std::optional<LocalDate> parseDay(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    // Checking digits first makes the dereferences below sure to hold a value, and refuses
    // "2024--1-08", whose month wholeNumber would read as -1.
    for (const std::size_t digit : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
        if (text[digit] < '0' || text[digit] > '9') return std::nullopt;
    }
    const LocalDate date{std::chrono::year{*wholeNumber(text.substr(0, 4))},
                         std::chrono::month{static_cast<unsigned>(*wholeNumber(text.substr(5, 2)))},
                         std::chrono::day{static_cast<unsigned>(*wholeNumber(text.substr(8, 2)))}};
    if (!date.ok()) return std::nullopt;
    return date;
}

std::string slotLabel(int slot) {
    // Slot 37 gives hour 9 and minute 37 % 4 * 15 = 15. Each part gets exactly two digits, which
    // relies on a slot from 0 to 95.
    const int hour = slot / 4;
    const int minute = slot % 4 * 15;
    return {static_cast<char>('0' + hour / 10), static_cast<char>('0' + hour % 10), ':',
            static_cast<char>('0' + minute / 10), static_cast<char>('0' + minute % 10)};
}

std::optional<int> parseSlot(std::string_view text) {
    const auto slot = wholeNumber(text);
    if (!slot || *slot < 0 || *slot >= kSlotsPerDay) return std::nullopt;
    return slot;
}

}  // namespace brindle
