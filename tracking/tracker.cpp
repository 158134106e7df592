#include "tracking/tracker.hpp"

#include "core/money.hpp"
#include "core/records.hpp"

#include <algorithm>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace brindle {
namespace {

// The number of the invoice that bills an entry: the first, not "ignored", that lists it. The invoices are the
// model's as they stand, not the page's snapshot, which an invoice made since may postdate; they are indexed
// when first asked.
class BilledEntries {
public:
    explicit BilledEntries(const RecordList& invoices) : invoices_(invoices) {}

    std::optional<std::string_view> of(std::string_view entryId) {
        if (!indexed_) {
            for (const auto& record : invoices_) {
                const InvoiceRecord invoice(record->json());
                if (invoice.status() == InvoiceStatus::Ignored) continue;
                for (const auto id : invoice.timeEntryIds()) numbers_.try_emplace(id, invoice.invoiceNumber());
            }
            indexed_ = true;
        }
        const auto found = numbers_.find(entryId);
        return found == numbers_.end() ? std::nullopt : std::optional(found->second);
    }

private:
    const RecordList& invoices_;
    bool indexed_ = false;
    std::unordered_map<std::string_view, std::string_view> numbers_;  // views into invoices_
};

}  // namespace

TimeTracker::TimeTracker(AppModel& model, KeyValueStore& store, Clock& clock, Console& console, Dialogs& dialogs)
    : model_(model), store_(store), clock_(clock), console_(console), dialogs_(dialogs) {
    // The index of a long list is built with its reading, off the main thread. Should the list taken
    // be another, the next sync finds out by comparing the two and indexes what differs.
    model_.prepareWithEachLoad([this](const RecordList& entries) -> std::function<void()> {
        auto index = std::make_shared<EntryIndex>();
        index->sync(entries);
        return [this, index] {
            index_ = std::move(*index);
            indexedVersion_.reset();
        };
    });
}

void TimeTracker::open() {
    currentWeekStart_ = startOfWeek(clock_.nowMs());
    const auto stored = store_.get(keys::selectedProject);
    selectedProject_.reset();
    if (stored && *stored && !(*stored)->empty()) selectedProject_ = **stored;
    (void)model_.readInvoices();  // a store that cannot be read leaves the invoices read before
    invoices_ = model_.invoices();
    keepSelection();
}

void TimeTracker::keepSelection() {
    const auto kept =
        selectedProject_ ? store_.set(keys::selectedProject, *selectedProject_) : store_.remove(keys::selectedProject);
    if (!kept) console_.error("Failed to save selected project to localStorage: " + kept.error());
}

void TimeTracker::onProjectSelect(std::optional<std::string> id) {
    if (id == selectedProject_) return;
    selectedProject_ = std::move(id);
    keepSelection();
}

std::string TimeTracker::onProjectAdd(std::string_view name, std::string_view color) {
    std::string id = std::to_string(clock_.nowMs());
    RecordList projects = model_.projects();
    projects.push_back(makeRecord(Json{{"id", id}, {"name", name}, {"color", color}}));
    model_.setProjects(std::move(projects));
    return id;
}

KeyValueStore::Result<void> TimeTracker::onProjectUpdate(std::string_view id, const Json& fields) {
    RecordList projects;
    for (const auto& project : model_.projects()) {
        projects.push_back(ProjectRecord(project->json()).id() == id ? makeRecord(withFields(project->json(), fields))
                                                                     : project);
    }
    return model_.setProjects(std::move(projects));
}

void TimeTracker::onProjectDelete(std::string_view id) {
    RecordList projects;
    for (const auto& project : model_.projects()) {
        if (ProjectRecord(project->json()).id() != id) projects.push_back(project);
    }
    model_.setProjects(std::move(projects));
    RecordList entries;
    for (const auto& entry : model_.timeEntries()) {
        if (TimeEntryRecord(*entry).projectId() != id) entries.push_back(entry);
    }
    model_.setTimeEntries(std::move(entries));
    if (selectedProject_ == id) onProjectSelect(std::nullopt);
}

void TimeTracker::onWeekNavigate(WeekStep step) {
    currentWeekStart_ = navigateWeek(currentWeekStart_, step);
}

void TimeTracker::onGoToCurrentWeek() {
    currentWeekStart_ = startOfWeek(clock_.nowMs());
}

void TimeTracker::onTimeEntriesBulkSet(std::span<const CellRef> cells, std::string_view projectId,
                                       std::string_view description) {
    const EntryIndex& current = index();
    std::unordered_set<std::string> keys;
    std::vector<const CellRef*> saved;
    for (const auto& cell : cells) {
        if (keys.insert(cellKey(cell.day, cell.slot)).second) saved.push_back(&cell);
    }
    // The project's entries in those cells, found through the day index; entries of other projects stay.
    // A cell saved again keeps the id of the entry it replaces: invoices list entries by id, so a new id
    // would make billed time billable again. Of several entries in one cell (only stored data has them), the
    // one an invoice bills gives the id, and any other that an invoice bills stays as it is.
    std::unordered_set<const Record*> replaced;
    std::vector<std::string> ids(saved.size());
    BilledEntries billed(model_.invoices());
    std::vector<const Record*> inCell;
    for (std::size_t position = 0; position < saved.size(); ++position) {
        inCell.clear();
        for (const Record* record : current.onDay(saved[position]->day)) {
            const TimeEntryRecord entry(*record);
            if (entry.projectId() == projectId && entry.timeSlot() == saved[position]->slot) inCell.push_back(record);
        }
        if (inCell.empty()) continue;
        const Record* kept = inCell.front();
        if (inCell.size() > 1) {
            const auto first = std::ranges::find_if(inCell, [&billed](const Record* record) {
                return billed.of(TimeEntryRecord(*record).id()).has_value();
            });
            if (first != inCell.end()) kept = *first;
        }
        ids[position] = TimeEntryRecord(*kept).id();
        for (const Record* record : inCell) {
            if (record == kept || !billed.of(TimeEntryRecord(*record).id())) replaced.insert(record);
        }
    }
    RecordList added;
    const std::string savedAt = std::to_string(clock_.nowMs());
    for (std::size_t position = 0; position < saved.size(); ++position) {
        std::string id = ids[position].empty() ? savedAt + "-" + std::to_string(position) : std::move(ids[position]);
        Json entry = {{"id", std::move(id)},
                      {"projectId", projectId},
                      {"day", saved[position]->day},
                      {"timeSlot", saved[position]->slot}};
        if (!description.empty()) entry["description"] = description;
        added.push_back(makeRecord(std::move(entry)));
    }
    changeEntries(replaced, std::move(added));
}

const Record* TimeTracker::ownEntry(const EntryIndex& current, const CellRef& cell) const {
    for (const Record* record : current.onDay(cell.day)) {
        const TimeEntryRecord entry(*record);
        if (entry.projectId() == *selectedProject_ && entry.timeSlot() == cell.slot) return record;
    }
    return nullptr;
}

bool TimeTracker::deleteOwnEntries(std::span<const CellRef> cells) {
    if (!selectedProject_) return false;
    // The entries themselves are removed, not everything sharing their ids, so that a duplicate id in
    // stored data cannot take another project's entry with it.
    const EntryIndex& current = index();
    std::unordered_set<const Record*> own;
    BilledEntries billed(model_.invoices());
    std::optional<std::string_view> billedFirst;
    for (const auto& cell : cells) {
        const Record* entry = ownEntry(current, cell);
        if (!entry) continue;
        // Time on an invoice that counts stays: deleting it would leave the invoice billing time that is gone.
        if (const auto number = billed.of(TimeEntryRecord(*entry).id())) {
            if (!billedFirst) billedFirst = number;
            continue;
        }
        own.insert(entry);
    }
    if (!own.empty()) changeEntries(own, {});
    if (billedFirst) {
        dialogs_.message("This time is on invoice " + std::string(*billedFirst) +
                         ". Set that invoice to \"ignored\" to change it.");
    }
    return !own.empty();
}

std::string TimeTracker::getTotalHours(std::string_view projectId) {
    return quarterHoursText(index().countOf(projectId));
}

std::span<const ProjectEntry> TimeTracker::entriesOf(std::string_view projectId) {
    return index().ofProject(projectId);
}

std::string TimeTracker::totalHours() {
    return quarterHoursText(model_.timeEntries().size());
}

WeekView TimeTracker::weekView() {
    return buildWeekView(currentWeekStart_, model_.projects(), index(), selectedProject_);
}

void TimeTracker::changeEntries(const std::unordered_set<const Record*>& removed, RecordList added) {
    // The index reads the removed entries as they leave it, so it changes while the model still holds them.
    const std::vector<const Record*> leaving(removed.begin(), removed.end());
    index_.change(leaving, added);
    if (model_.changeTimeEntries(leaving, std::move(added))) {
        indexedVersion_ = model_.timeEntriesVersion();
    } else {
        indexedVersion_.reset();
    }
}

const EntryIndex& TimeTracker::index() {
    // Between changes every view reads the index; comparing versions spares a pass over the whole list.
    if (indexedVersion_ != model_.timeEntriesVersion()) {
        index_.sync(model_.timeEntries());
        indexedVersion_ = model_.timeEntriesVersion();
    }
    return index_;
}

}  // namespace brindle
