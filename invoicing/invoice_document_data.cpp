/*
 * Cuts a header block into name and details, and turns a day text into a short month-first date,
 * giving the text back unchanged when it is no date.
 */
#include "invoicing/invoice_document_data.hpp"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace brindle {
namespace {

// True only when the whole text is one int: trailing characters, an empty text, a leading space
// and overflow all fail.
bool readNumber(std::string_view text, int& out) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

HeaderBlockParts splitHeaderBlock(std::string_view headerBlock) {
    const auto lineBreak = headerBlock.find('\n');
    if (lineBreak == std::string_view::npos) return {std::string(headerBlock), {}};
    return {std::string(headerBlock.substr(0, lineBreak)), std::string(headerBlock.substr(lineBreak + 1))};
}

std::string formatInvoiceDate(std::string_view day) {
    const auto firstHyphen = day.find('-');
    // Without a first hyphen the search starts at the end and finds nothing, so the check below
    // returns before the month and day are cut out.
    const auto secondHyphen = day.find('-', firstHyphen == std::string_view::npos ? day.size() : firstHyphen + 1);
    int year = 0, month = 0, dayOfMonth = 0;
    if (secondHyphen == std::string_view::npos || !readNumber(day.substr(0, firstHyphen), year) ||
        !readNumber(day.substr(firstHyphen + 1, secondHyphen - firstHyphen - 1), month) ||
        !readNumber(day.substr(secondHyphen + 1), dayOfMonth)) {
        return std::string(day);
    }
    // Noon of that local date: no daylight-saving change happens at noon, so mktime cannot move
    // the date, and out-of-range days roll over the way a local calendar does.
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = dayOfMonth;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    if (std::mktime(&local) == static_cast<std::time_t>(-1)) return std::string(day);
    // mktime has normalised the fields by now: 2025-02-30 has become March 2. The second remainder
    // keeps years before 0 from giving a negative number.
    const int shortYear = ((local.tm_year + 1900) % 100 + 100) % 100;
    char text[40];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", local.tm_mon + 1, local.tm_mday, shortYear);
    return text;
}

}  // namespace brindle
