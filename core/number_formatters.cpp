/*
 * Makes ICU number formatters and keeps them, one for each pair of invoice language and purpose.
 * Each language tag is first narrowed by formatLanguage, so a tag that is no invoice language
 * shares the default language's entries. numberFormatter hands out references into one
 * process-wide cache guarded by a mutex, and formattedNumber then writes a value with such a
 * formatter outside that lock.
 */
#include "core/number_formatters.hpp"

#include "core/billing.hpp"

#include <map>
#include <mutex>

namespace brindle {
namespace {

namespace number = icu::number;

// A LocalizedNumberFormatter is immutable and may format on several threads at once; entries are never removed, so
// references stay valid.
class NumberFormatters {
public:
    const number::LocalizedNumberFormatter& get(std::string_view language, std::string_view purpose,
                                                const MakeNumberFormatter& make) {
        // The narrowed language goes into the key, so an unknown tag asked for "hours" gives
        // "en-US hours" and finds the entry en-US made.
        std::string key = std::string(formatLanguage(language)) + ' ' + std::string(purpose);
        const std::scoped_lock lock(mutex_);
        auto it = formatters_.find(key);
        if (it == formatters_.end()) {
            // `make` runs with the mutex held and must not call numberFormatter itself, since the
            // mutex is not recursive. Once the key is there, a different `make` passed for it is
            // not called.
            it = formatters_.emplace(std::move(key), make(number::NumberFormatter::withLocale(formatLocale(language))))
                     .first;
        }
        return it->second;
    }

private:
    std::mutex mutex_;
    std::map<std::string, number::LocalizedNumberFormatter, std::less<>> formatters_;
};

}  // namespace

std::string_view formatLanguage(std::string_view tag) {
    return isInvoiceLanguage(tag) ? tag : kDefaultInvoiceLanguage;
}

icu::Locale formatLocale(std::string_view tag) {
    const std::string_view language = formatLanguage(tag);
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale =
        icu::Locale::forLanguageTag(icu::StringPiece(language.data(), static_cast<int32_t>(language.size())), status);
    return U_SUCCESS(status) ? locale : icu::Locale::getUS();
}

const number::LocalizedNumberFormatter& numberFormatter(std::string_view language, std::string_view purpose,
                                                        const MakeNumberFormatter& make) {
    static NumberFormatters formatters;
    return formatters.get(language, purpose, make);
}

std::string formattedNumber(const number::LocalizedNumberFormatter& formatter, double value, std::string fallback) {
    UErrorCode status = U_ZERO_ERROR;
    const number::FormattedNumber result = formatter.formatDouble(value, status);
    std::string text;
    // The status carries over from formatDouble, and ICU calls do no work once it holds a failure,
    // so the single check below covers both steps.
    result.toString(status).toUTF8String(text);
    return U_SUCCESS(status) ? text : fallback;
}

}  // namespace brindle
