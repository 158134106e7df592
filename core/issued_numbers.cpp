#include "core/issued_numbers.hpp"

#include "core/json_text.hpp"
#include "core/records.hpp"

#include <algorithm>
#include <cstdio>

namespace brindle {
namespace {

// A sequence stored as a JSON number reads back exactly below 2^53: fifteen digits always do.
constexpr std::size_t kMostSequenceDigits = 15;
constexpr std::size_t kYearMonthDigits = 6;

bool allDigits(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

std::uint64_t sequenceOf(const Json& value) {
    if (!value.is_number()) return 0;
    const double number = value.get<double>();
    // Whatever else is stored there issued nothing this version can read.
    return number >= 1 && number < 1e15 ? static_cast<std::uint64_t>(number) : 0;
}

}  // namespace

std::optional<InvoiceNumberParts> parseInvoiceNumber(std::string_view number) {
    const auto dash = number.rfind('-');
    if (dash == std::string_view::npos || dash < kYearMonthDigits) return std::nullopt;
    const auto digits = number.substr(dash + 1);
    const auto yearMonth = number.substr(dash - kYearMonthDigits, kYearMonthDigits);
    if (!allDigits(digits) || digits.size() > kMostSequenceDigits || !allDigits(yearMonth)) return std::nullopt;
    std::uint64_t sequence = 0;
    for (const char digit : digits) sequence = sequence * 10 + static_cast<std::uint64_t>(digit - '0');
    return InvoiceNumberParts{number.substr(0, dash - kYearMonthDigits), yearMonth, sequence};
}

std::string yearMonthText(LocalDate date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()));
    return text;
}

IssuedNumbers::IssuedNumbers(std::optional<std::string_view> stored) {
    if (!stored) return;
    auto record = parseJson(*stored);
    if (record && record->is_object()) record_ = std::move(*record);
}

std::uint64_t IssuedNumbers::highest(std::string_view prefix, std::string_view yearMonth) const {
    const auto months = record_.find(prefix);
    if (months == record_.end() || !months->is_object()) return 0;
    const auto sequence = months->find(yearMonth);
    return sequence == months->end() ? 0 : sequenceOf(*sequence);
}

bool IssuedNumbers::raise(std::string_view prefix, std::string_view yearMonth, std::uint64_t sequence) {
    if (sequence <= highest(prefix, yearMonth)) return false;
    Json& months = record_[std::string(prefix)];
    if (!months.is_object()) months = Json::object();
    months[std::string(yearMonth)] = sequence;
    return true;
}

bool IssuedNumbers::raiseByNumber(std::string_view invoiceNumber) {
    const auto parts = parseInvoiceNumber(invoiceNumber);
    return parts && raise(parts->prefix, parts->yearMonth, parts->sequence);
}

bool IssuedNumbers::raiseByInvoices(const Json& invoices) {
    bool rose = false;
    if (!invoices.is_array()) return rose;
    for (const auto& invoice : invoices) rose = raiseByNumber(InvoiceRecord(invoice).invoiceNumber()) || rose;
    return rose;
}

bool IssuedNumbers::raiseBy(const IssuedNumbers& other) {
    bool rose = false;
    for (const auto& [prefix, months] : other.record_.items()) {
        if (!months.is_object()) continue;
        for (const auto& [yearMonth, sequence] : months.items())
            rose = raise(prefix, yearMonth, sequenceOf(sequence)) || rose;
    }
    return rose;
}

std::string IssuedNumbers::text() const {
    return toJsonText(record_);
}

IssuedNumbers issuedNumbersOf(KeyValueStore& store, const RecordList& invoices) {
    const auto stored = store.get(keys::issuedNumbers);
    IssuedNumbers issued(stored && *stored ? std::optional<std::string_view>(**stored) : std::nullopt);
    for (const auto& invoice : invoices) issued.raiseByNumber(InvoiceRecord(invoice->json()).invoiceNumber());
    return issued;
}

void keepIssuedNumbers(KeyValueStore& current, KeyValueStore::Entries& restored) {
    auto record = std::ranges::find(restored, keys::issuedNumbers, &KeyValueStore::Entries::value_type::first);
    IssuedNumbers issued(record == restored.end() ? std::nullopt : std::optional<std::string_view>(record->second));
    const auto invoices = std::ranges::find(restored, keys::invoices, &KeyValueStore::Entries::value_type::first);
    if (invoices != restored.end()) {
        if (const auto list = parseJson(invoices->second)) issued.raiseByInvoices(*list);
    }
    const auto held = current.getList(keys::invoices);
    const RecordList none;
    if (!issued.raiseBy(issuedNumbersOf(current, held && *held ? **held : none))) return;
    if (record == restored.end()) {
        restored.emplace_back(std::string(keys::issuedNumbers), issued.text());
    } else {
        record->second = issued.text();
    }
}

}  // namespace brindle
