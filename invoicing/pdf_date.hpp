#pragma once
// A moment as the PDF file states it: in the local time of the machine that draws it, with that
// time's offset from UTC, once in the Info dictionary's form and once in the XMP metadata's.

#include <cstdint>
#include <string>

namespace brindle {

struct LocalMoment {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int offsetMinutes = 0;  // east of UTC
};

// `ms` since 1970 UTC in the process's time zone.
LocalMoment localMoment(std::int64_t ms);

// "D:20250307143000+01'00'", or "D:20250307133000Z" at UTC.
std::string pdfDateText(const LocalMoment& moment);

// "2025-03-07T14:30:00+01:00", or "2025-03-07T13:30:00Z" at UTC.
std::string xmpDateText(const LocalMoment& moment);

}  // namespace brindle
