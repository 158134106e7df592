#include "tracking/tracker.hpp"

#include "core/money.hpp"
#include "core/records.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace brindle {

TimeTracker::TimeTracker(AppModel& model, KeyValueStore& store, Clock& clock, Console& console)
    : model_(model), store_(store), clock_(clock), console_(console) {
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
    auto invoices = store_.getList(keys::invoices);
    invoices_ = invoices && *invoices ? std::move(**invoices) : RecordList{};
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
    // would make billed time billable again.
    std::unordered_set<const Record*> replaced;
    std::vector<std::string> ids(saved.size());
    for (std::size_t position = 0; position < saved.size(); ++position) {
        for (const Record* record : current.onDay(saved[position]->day)) {
            const TimeEntryRecord entry(*record);
            if (entry.projectId() != projectId || entry.timeSlot() != saved[position]->slot) continue;
            if (ids[position].empty()) ids[position] = entry.id();
            replaced.insert(record);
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
    for (const auto& cell : cells) {
        if (const Record* entry = ownEntry(current, cell)) own.insert(entry);
    }
    if (own.empty()) return false;
    changeEntries(own, {});
    return true;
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
