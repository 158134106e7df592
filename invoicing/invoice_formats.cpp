#include "invoicing/invoice_formats.hpp"

#include "core/billing.hpp"
#include "core/calendar.hpp"
#include "core/json_text.hpp"
#include "core/money.hpp"
#include "invoicing/invoice_document_data.hpp"
#include "invoicing/invoice_labels.hpp"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/measunit.h>
#include <unicode/numberformatter.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace brindle {
namespace {

namespace number = icu::number;

bool isUsEnglish(std::string_view language) {
    return invoiceLanguage(language) == kDefaultInvoiceLanguage;
}

// Three ASCII letters, upper-cased.
std::string currencyCode(std::string_view currency) {
    std::string code;
    for (char c : currency) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') return std::string(kDefaultCurrency);
        code += c;
    }
    return code.size() == 3 ? code : std::string(kDefaultCurrency);
}

icu::Locale localeOf(std::string_view language) {
    const std::string_view tag = invoiceLanguage(language);
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale =
        icu::Locale::forLanguageTag(icu::StringPiece(tag.data(), static_cast<int32_t>(tag.size())), status);
    return U_SUCCESS(status) ? locale : icu::Locale::getUS();
}

// Number formatters by language and purpose: a currency code, "hours" or "percent". A LocalizedNumberFormatter is
// immutable and may format on several threads at once; entries are never removed, so references stay valid.
class NumberFormatters {
public:
    using Make = std::function<number::LocalizedNumberFormatter(number::LocalizedNumberFormatter)>;

    const number::LocalizedNumberFormatter& get(std::string_view language, std::string_view purpose, const Make& make) {
        std::string key = std::string(invoiceLanguage(language)) + ' ' + std::string(purpose);
        const std::scoped_lock lock(mutex_);
        auto it = formatters_.find(key);
        if (it == formatters_.end()) {
            it = formatters_.emplace(std::move(key), make(number::NumberFormatter::withLocale(localeOf(language))))
                     .first;
        }
        return it->second;
    }

private:
    std::mutex mutex_;
    std::map<std::string, number::LocalizedNumberFormatter, std::less<>> formatters_;
};

NumberFormatters& numberFormatters() {
    static NumberFormatters formatters;
    return formatters;
}

std::string formatted(const number::LocalizedNumberFormatter& formatter, double value, std::string fallback) {
    UErrorCode status = U_ZERO_ERROR;
    const number::FormattedNumber result = formatter.formatDouble(value, status);
    std::string text;
    result.toString(status).toUTF8String(text);
    return U_SUCCESS(status) ? text : fallback;
}

std::string icuAmountText(double amount, const std::string& code, std::string_view language) {
    const auto& formatter = numberFormatters().get(language, code, [&](number::LocalizedNumberFormatter made) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::CurrencyUnit unit(icu::StringPiece(code.data(), static_cast<int32_t>(code.size())), status);
        // Negative zero, as from -0.004 rounded, is no debt.
        return made.unit(unit).roundingMode(UNUM_ROUND_HALFUP).sign(UNUM_SIGN_NEGATIVE);
    });
    return formatted(formatter, amount, centsText(amount) + " " + code);
}

// SimpleDateFormat keeps a calendar that formatting changes, so one format serves one caller at a time.
class DateFormats {
public:
    // Empty when ICU cannot write the date.
    std::string format(std::string_view language, UDate moment) {
        const std::string_view tag = invoiceLanguage(language);
        const std::scoped_lock lock(mutex_);
        auto it = formats_.find(tag);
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
        const icu::Locale locale = localeOf(language);
        UErrorCode status = U_ZERO_ERROR;
        const std::unique_ptr<icu::DateTimePatternGenerator> patterns(
            icu::DateTimePatternGenerator::createInstance(locale, status));
        if (U_FAILURE(status)) return nullptr;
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

std::string amountText(double amount, std::string_view currency, std::string_view language) {
    const std::string code = currencyCode(currency);
    if (code == kDefaultCurrency && isUsEnglish(language)) return moneyText(amount);
    return icuAmountText(amount, code, language);
}

std::string deductionText(double amount, std::string_view currency, std::string_view language) {
    const std::string code = currencyCode(currency);
    if (code == kDefaultCurrency && isUsEnglish(language)) return depositText(amount);
    return icuAmountText(-amount, code, language);
}

std::string invoiceDayText(std::string_view day, std::string_view language) {
    if (isUsEnglish(language)) return formatInvoiceDate(day);
    const auto date = parseDay(day);
    if (!date) return std::string(day);
    const auto days = std::chrono::sys_days(*date).time_since_epoch().count();
    const std::string text = dateFormats().format(language, static_cast<double>(days) * kMsPerDay + kMsPerDay / 2);
    return text.empty() ? std::string(day) : text;
}

std::string hourCountText(double hours, std::string_view language) {
    if (isUsEnglish(language)) return hoursText(hours);
    const auto& formatter = numberFormatters().get(language, "hours", [](number::LocalizedNumberFormatter made) {
        return made.precision(number::Precision::maxFraction(2))
            .grouping(UNUM_GROUPING_OFF)
            .roundingMode(UNUM_ROUND_HALFUP)
            .sign(UNUM_SIGN_NEGATIVE);
    });
    return formatted(formatter, hours, hoursText(hours));
}

std::string percentText(double percent, std::string_view language) {
    const auto& formatter = numberFormatters().get(language, "percent", [](number::LocalizedNumberFormatter made) {
        return made.unit(icu::MeasureUnit::getPercent())
            .precision(number::Precision::maxFraction(2))
            .roundingMode(UNUM_ROUND_HALFUP);
    });
    return formatted(formatter, percent, numberText(percent) + "%");
}

}  // namespace brindle
