/*
 * Splits a millisecond timestamp into local calendar fields with their offset from UTC, and prints
 * such a record as text in two notations. The time zone is consulted during the split alone; the
 * printing works from the record, so both texts of one record agree.
 */
#include "invoicing/pdf_date.hpp"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace brindle {
namespace {

// Both forms write the fields in the same order and UTC as "Z"; they differ in their separators.
std::string formatted(const LocalMoment& moment, const char* dateFormat, const char* offsetFormat) {
    char text[32];
    std::snprintf(text, sizeof text, dateFormat, moment.year, moment.month, moment.day, moment.hour, moment.minute,
                  moment.second);
    std::string date = text;
    if (moment.offsetMinutes == 0) return date + "Z";
    // The sign is printed on its own, so the magnitude is what gets split: -330 gives '-', 5 and
    // 30.
    const int offset = std::abs(moment.offsetMinutes);
    std::snprintf(text, sizeof text, offsetFormat, moment.offsetMinutes > 0 ? '+' : '-', offset / 60, offset % 60);
    return date + text;
}

}  // namespace

LocalMoment localMoment(std::int64_t ms) {
    // Rounds down rather than toward zero: -1 gives (-1 - 999) / 1000 = -1, the second before
    // 1970, where plain division would give 0.
    const auto seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    return {local.tm_year + 1900,
            local.tm_mon + 1,
            local.tm_mday,
            local.tm_hour,
            local.tm_min,
            local.tm_sec,
            static_cast<int>(local.tm_gmtoff / 60)};
}

std::string pdfDateText(const LocalMoment& moment) {
    return formatted(moment, "D:%04d%02d%02d%02d%02d%02d", "%c%02d'%02d'");
}

std::string xmpDateText(const LocalMoment& moment) {
    return formatted(moment, "%04d-%02d-%02dT%02d:%02d:%02d", "%c%02d:%02d");
}

}  // namespace brindle
