#pragma once
// The highest sequence number issued for each invoice prefix and month, kept in the store beside the
// invoices so that a number once given is never given again, whatever was deleted or restored since.
// Stored as {"<prefix>": {"YYYYMM": <sequence>}}, the prefix exact, so "INV-" and "INV-2024-" never share
// a count. Without the record, what was issued is what the stored invoices carry: the two together are
// the truth, and readers take the higher of them.

#include "core/calendar.hpp"
#include "core/json.hpp"
#include "core/key_value_store.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brindle {

// An invoice number read back into its parts: the prefix, the year and month as YYYYMM, "-", the sequence.
struct InvoiceNumberParts {
    std::string_view prefix;
    std::string_view yearMonth;
    std::uint64_t sequence = 0;
};

// Nothing for a text not of that form, or whose sequence has more digits than a stored number keeps exactly.
[[nodiscard]] std::optional<InvoiceNumberParts> parseInvoiceNumber(std::string_view number);

[[nodiscard]] std::string yearMonthText(LocalDate date);  // 202503

class IssuedNumbers {
public:
    IssuedNumbers() = default;
    // The stored record's text; absent or unreadable text, or anything but an object, reads as none issued.
    explicit IssuedNumbers(std::optional<std::string_view> stored);

    // 0 when none was issued.
    [[nodiscard]] std::uint64_t highest(std::string_view prefix, std::string_view yearMonth) const;
    // Never lowers; true when it rose.
    bool raise(std::string_view prefix, std::string_view yearMonth, std::uint64_t sequence);
    // By an invoice's number, when it reads as one.
    bool raiseByNumber(std::string_view invoiceNumber);
    // By the number of every invoice of a stored invoice list.
    bool raiseByInvoices(const Json& invoices);
    bool raiseBy(const IssuedNumbers& other);

    // Members this version does not read are kept as they were.
    [[nodiscard]] std::string text() const;

private:
    Json record_ = Json::object();
};

// What has been issued: the store's record raised by the invoice list.
[[nodiscard]] IssuedNumbers issuedNumbersOf(KeyValueStore& store, const RecordList& invoices);

// A restore replaces the store with `restored`. So that an older backup cannot make an issued number free
// again, the record among them is raised to what `current` has issued; it is left as it is when it covers
// that already, and added when it is missing.
void keepIssuedNumbers(KeyValueStore& current, KeyValueStore::Entries& restored);

}  // namespace brindle
