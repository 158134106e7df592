#include "invoicing/display_date.hpp"

#include "core/calendar.hpp"

#include <langinfo.h>

namespace brindle {
namespace {
constexpr std::string_view kUsEnglish = "%m/%d/%Y";
}  // namespace

std::string formatDisplayDate(std::string_view day) {
    return formatDisplayDate(day, nl_langinfo(D_FMT));
}

std::string formatDisplayDate(std::string_view day, std::string_view localePattern) {
    const auto date = parseDay(day);
    if (!date) return "Invalid Date";
    const auto month = static_cast<unsigned>(date->month());
    const auto dayOfMonth = static_cast<unsigned>(date->day());
    // Short numeric forms drop leading zeros (3/7/2025, 7.3.2025), except where the year leads, as
    // in 2025-03-07, whose fields are read by their width. The year always has its four digits.
    bool yearFirst = false;
    std::string shown;
    for (std::size_t i = 0; i < localePattern.size(); ++i) {
        if (localePattern[i] != '%' || i + 1 == localePattern.size()) {
            shown += localePattern[i];
            continue;
        }
        const auto padded = [&](unsigned value) {
            const std::string digits = std::to_string(value);
            return yearFirst && digits.size() < 2 ? "0" + digits : digits;
        };
        switch (localePattern[++i]) {
            case 'y':
            case 'Y':
                yearFirst = shown.empty();
                shown += std::to_string(static_cast<int>(date->year()));
                break;
            case 'm':
                shown += padded(month);
                break;
            case 'd':
            case 'e':
                shown += padded(dayOfMonth);
                break;
            default:
                return formatDisplayDate(day, kUsEnglish);  // a pattern with more than a date in it
        }
    }
    return shown;
}

}  // namespace brindle
