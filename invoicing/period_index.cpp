/*
 * Groups time entries by project in rebuild, flags the billed ones in markInvoiced and filters by
 * day in periodEntries; rebuild clears every flag, so markInvoiced has to run again after it.
 */
#include "invoicing/period_index.hpp"

#include "core/records.hpp"

namespace brindle {

void PeriodIndex::rebuild(const RecordList& entries) {
    byProject_.clear();
    for (const auto& record : entries) {
        const TimeEntryRecord entry(*record);
        auto found = byProject_.find(entry.projectId());
        // Looking up by view first means a key string is built only for a project's first entry.
        if (found == byProject_.end())
            found = byProject_.emplace(std::string(entry.projectId()), std::vector<Indexed>{}).first;
        found->second.push_back({std::string(entry.day()), record.get(), false});
    }
}

void PeriodIndex::markInvoiced(const InvoicedEntries& invoiced) {
    for (auto& [project, entries] : byProject_) {
        // Assigned both ways, so an entry no longer in `invoiced` becomes unbilled again.
        for (auto& indexed : entries) indexed.invoiced = invoiced.contains(TimeEntryRecord(*indexed.entry).id());
    }
}

std::vector<PeriodEntry> PeriodIndex::periodEntries(std::string_view projectId, std::string_view start,
                                                    std::string_view end) const {
    std::vector<PeriodEntry> inPeriod;
    const auto found = byProject_.find(projectId);
    if (found == byProject_.end() || start.empty() || end.empty()) return inPeriod;
    for (const auto& indexed : found->second) {
        // An entry with an empty day never matches, since it sorts before any non-empty start.
        if (indexed.day >= start && indexed.day <= end) inPeriod.push_back({indexed.entry, indexed.invoiced});
    }
    return inPeriod;
}

}  // namespace brindle
