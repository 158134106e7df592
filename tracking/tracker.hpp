#pragma once
// The time tracker page's state and operations: the displayed week, the selected project (kept in
// the store as raw text), a snapshot of the invoices, and every change the page's views make to the
// project and time-entry lists. Lists change only through the AppModel, as whole new lists.

#include "core/app_model.hpp"
#include "core/key_value_store.hpp"
#include "core/platform.hpp"
#include "tracking/week.hpp"
#include "tracking/week_view.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

namespace brindle {

class TimeTracker {
public:
    TimeTracker(AppModel& model, KeyValueStore& store, Clock& clock, Console& console, Dialogs& dialogs);

    // The page is shown, which starts it afresh: the current week, the stored selection (written back
    // at once) and a new snapshot of the model's invoices, read again when their stored text changed.
    void open();

    [[nodiscard]] const RecordList& projects() const { return model_.projects(); }
    [[nodiscard]] const RecordList& timeEntries() const { return model_.timeEntries(); }
    // Changes whenever the entry list is replaced, so what a view derives from the entries can be kept until then.
    [[nodiscard]] std::uint64_t timeEntriesVersion() const { return model_.timeEntriesVersion(); }
    [[nodiscard]] const std::optional<std::string>& selectedProject() const { return selectedProject_; }
    // Taken once when the page opens, never written.
    [[nodiscard]] const RecordList& invoices() const { return invoices_; }

    void onProjectSelect(std::optional<std::string> id);
    // Appends a project with a new id (the current time); returns the id.
    std::string onProjectAdd(std::string_view name, std::string_view color);
    // Refused, with nothing changed, when the fields nest deeper than the store keeps.
    KeyValueStore::Result<void> onProjectUpdate(std::string_view id, const Json& fields);
    // Projects first, then the project's entries, then the selection.
    void onProjectDelete(std::string_view id);

    void onWeekNavigate(WeekStep step);
    void onGoToCurrentWeek();

    // Saves the cells, in the order given, as new entries of the project: whatever that project had in
    // them goes, entries of other projects stay. A cell given twice is saved once. A cell that held an entry
    // keeps its id, the id of one an invoice bills when it held several.
    void onTimeEntriesBulkSet(std::span<const CellRef> cells, std::string_view projectId, std::string_view description);
    // "Delete Selected": removes the selected project's own entry of each cell, except time that an invoice
    // not "ignored" bills: that stays, and a message box names the first such invoice. False, and nothing is
    // stored, when no entry was removed.
    bool deleteOwnEntries(std::span<const CellRef> cells);

    // Hours as text with two decimals: one project's entries, and all entries of every project.
    [[nodiscard]] std::string getTotalHours(std::string_view projectId);
    [[nodiscard]] std::string totalHours();
    // The project's own entries in list order, kept with every change; valid until the entries change.
    [[nodiscard]] std::span<const ProjectEntry> entriesOf(std::string_view projectId);

    [[nodiscard]] WeekView weekView();

private:
    const EntryIndex& index();
    // Stores the entry list without `removed`, `added` appended, and keeps the index with it.
    void changeEntries(const std::unordered_set<const Record*>& removed, RecordList added);
    // The selected project's own entry in a cell: its first entry there.
    const Record* ownEntry(const EntryIndex& current, const CellRef& cell) const;
    void keepSelection();

    AppModel& model_;
    KeyValueStore& store_;
    Clock& clock_;
    Console& console_;
    Dialogs& dialogs_;
    std::int64_t currentWeekStart_ = 0;
    std::optional<std::string> selectedProject_;
    RecordList invoices_;
    EntryIndex index_;
    // The entry list version the index stands for; none yet, or after a change the model refused.
    std::optional<std::uint64_t> indexedVersion_;
};

}  // namespace brindle
