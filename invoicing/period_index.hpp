#pragma once
// Every project's time entries in stored order, each with its day beside it and its invoiced state. A
// period is then one pass over memory that holds nothing else, and the billed ids are looked up once per
// change of the invoices rather than at every keystroke in a date field.

#include "core/record_list.hpp"
#include "invoicing/invoice_calculation.hpp"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brindle {

class PeriodIndex {
public:
    // The records must stay alive, unchanged, for as long as the index is used.
    void rebuild(const RecordList& entries);
    void markInvoiced(const InvoicedEntries& invoiced);

    // The project's entries whose day lies from `start` to `end`, both included, compared as text; none when
    // either end is empty.
    [[nodiscard]] std::vector<PeriodEntry> periodEntries(std::string_view projectId, std::string_view start,
                                                         std::string_view end) const;

private:
    struct Indexed {
        std::string day;  // short enough to sit inside the string, next to its neighbours
        const Record* entry = nullptr;
        bool invoiced = false;
    };
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, std::vector<Indexed>, TextHash, std::equal_to<>> byProject_;
};

}  // namespace brindle
