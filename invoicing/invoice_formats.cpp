/*
 * Turns a day, an hour count or a percentage into invoice text for a language. Days and hours
 * split first: US English goes to the shared core helpers, the rest to ICU, while percentages take
 * the ICU path for every language. Date formats sit in one process-wide cache behind a mutex, and
 * number formatters are fetched by language and a key naming their settings.
 */
#include "invoicing/invoice_formats.hpp"

#include "core/billing.hpp"
#include "core/calendar.hpp"
#include "core/json_text.hpp"
#include "core/money.hpp"
#include "core/number_formatters.hpp"
#include "invoicing/invoice_document_data.hpp"
#include "invoicing/invoice_labels.hpp"

#include <unicode/dtptngen.h>
#include <unicode/measunit.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>

namespace brindle {
namespace {

// Compares the resolved language, not the raw tag, so an unknown tag such as "xx-YY" counts as US
// English too.
bool isUsEnglish(std::string_view language) {
    return invoiceLanguage(language) == kDefaultInvoiceLanguage;
}

// SimpleDateFormat keeps a calendar that formatting changes, so one format serves one caller at a time.
class DateFormats {
public:
    // Empty when ICU cannot write the date.
    std::string format(std::string_view language, UDate moment) {
        const std::string_view tag = invoiceLanguage(language);
        // Held until the text is written, because it guards the calendar inside the format as well
        // as the map.
        const std::scoped_lock lock(mutex_);
        auto it = formats_.find(tag);
        // A failed make is stored as null, so later calls for that language return empty without
        // trying again.
        if (it == formats_.end()) it = formats_.emplace(std::string(tag), make(tag)).first;
        if (!it->second) return {};
        icu::UnicodeString text;
        it->second->format(moment, text);
        std::string out;
        return text.toUTF8String(out);
    }

private:
    // The language's numeric date with a two-digit day and month and the full year.
    static std::unique_ptr<icu::SimpleDateFormat> make(std::string_view language) {
        const icu::Locale locale = formatLocale(language);
        UErrorCode status = U_ZERO_ERROR;
        const std::unique_ptr<icu::DateTimePatternGenerator> patterns(
            icu::DateTimePatternGenerator::createInstance(locale, status));
        if (U_FAILURE(status)) return nullptr;
        // The skeleton names only the fields and their widths; ICU picks order and separators,
        // giving 17.12.2026 for German and 17-12-2026 for Dutch. A failure here stays in status,
        // so the check after the constructor covers both steps.
        const icu::UnicodeString pattern = patterns->getBestPattern(u"ddMMyyyy", status);
        auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
        if (U_FAILURE(status)) return nullptr;
        // The moments written are noon UTC of the date itself, so no zone can move the day.
        format->adoptTimeZone(icu::TimeZone::getGMT()->clone());
        return format;
    }

    std::mutex mutex_;
    std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>, std::less<>> formats_;
};

DateFormats& dateFormats() {
    static DateFormats formats;
    return formats;
}

constexpr double kMsPerDay = 86'400'000;

}  // namespace

std::string invoiceDayText(std::string_view day, std::string_view language) {
    if (isUsEnglish(language)) return formatInvoiceDate(day);
    const auto date = parseDay(day);
    if (!date) return std::string(day);
    const auto days = std::chrono::sys_days(*date).time_since_epoch().count();
    // Noon of the day in milliseconds since 1970: 1970-01-02 is day 1 and gives 129,600,000,
    // 1969-12-31 is day -1 and gives -43,200,000.
    const std::string text = dateFormats().format(language, static_cast<double>(days) * kMsPerDay + kMsPerDay / 2);
    return text.empty() ? std::string(day) : text;
}

std::string hourCountText(double hours, std::string_view language) {
    if (isUsEnglish(language)) return hoursText(hours);
    const auto& formatter = numberFormatter(language, "hours", [](icu::number::LocalizedNumberFormatter made) {
        // At most two decimals with no padding, so 3 stays "3". Ties round away from zero (0.125
        // gives 0.13), and a negative that rounds to zero loses its minus.
        return made.precision(icu::number::Precision::maxFraction(2))
            .grouping(UNUM_GROUPING_OFF)
            .roundingMode(UNUM_ROUND_HALFUP)
            .sign(UNUM_SIGN_NEGATIVE);
    });
    return formattedNumber(formatter, hours, hoursText(hours));
}

// The percent unit adds the sign without scaling, so 19 means 19%, not 0.19.
std::string percentText(double percent, std::string_view language) {
    const auto& formatter = numberFormatter(language, "percent", [](icu::number::LocalizedNumberFormatter made) {
        return made.unit(icu::MeasureUnit::getPercent())
            .precision(icu::number::Precision::maxFraction(2))
            .roundingMode(UNUM_ROUND_HALFUP);
    });
    return formattedNumber(formatter, percent, numberText(percent) + "%");
}

}  // namespace brindle
