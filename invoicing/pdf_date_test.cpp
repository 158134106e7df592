/*
 * Checks both date notations against fixed moments in several time zones, splitting each moment
 * once and printing it twice.
 */
#include "invoicing/pdf_date.hpp"

#include "core/testing/fakes.hpp"

#include <gtest/gtest.h>

namespace brindle {
namespace {

TEST(PdfDate, BothFormsGiveTheLocalTimeAndItsOffset) {
    // One instant appears in four zones, so a wrong sign or offset stands out between the rows.
    // Kolkata covers an offset that is not a whole number of hours.
    struct Case {
        const char* zone;
        std::int64_t ms;
        const char* pdf;
        const char* xmp;
    } const cases[] = {
        {"UTC", 1'741'354'200'000, "D:20250307133000Z", "2025-03-07T13:30:00Z"},
        {"Europe/Berlin", 1'741'354'200'000, "D:20250307143000+01'00'", "2025-03-07T14:30:00+01:00"},
        {"America/New_York", 1'741'354'200'000, "D:20250307083000-05'00'", "2025-03-07T08:30:00-05:00"},
        {"Asia/Kolkata", 1'741'354'200'000, "D:20250307190000+05'30'", "2025-03-07T19:00:00+05:30"},
        // Summer time, and a moment just before 1970, whose second is the one it falls in.
        {"Europe/Berlin", 1'751'376'600'000, "D:20250701153000+02'00'", "2025-07-01T15:30:00+02:00"},
        {"UTC", -1, "D:19691231235959Z", "1969-12-31T23:59:59Z"},
    };
    for (const auto& c : cases) {
        // Has to be in force before localMoment runs, which reads the process's zone.
        const testing::ScopedTimeZone zone(c.zone);
        const LocalMoment moment = localMoment(c.ms);
        EXPECT_EQ(pdfDateText(moment), c.pdf) << c.zone << " " << c.ms;
        EXPECT_EQ(xmpDateText(moment), c.xmp) << c.zone << " " << c.ms;
    }
}

}  // namespace
}  // namespace brindle
