/*
 * Indexes time entries by day and by project, and builds from that index the texts and filled
 * cells of one week. sync compares a new list with the one last seen and applies the difference
 * through drop and add, while change applies a difference the caller already knows. buildWeekView
 * then asks onDay once per column, and toJson turns the result into the page's data. The groups
 * hold raw pointers and text views into the records, so the records must outlive their place in
 * the index.
 */
#include "tracking/week_view.hpp"

#include "core/records.hpp"
#include "core/text_limits.hpp"
#include "tracking/palette.hpp"

#include <algorithm>
#include <unordered_map>

namespace brindle {
namespace {

// Counted in characters, not bytes; the three dots come on top.
constexpr std::size_t kCellTextLength = 20;

bool isContinuationByte(char byte) {
    // In UTF-8 each byte after a character's first has the top bits 10. For é, 0xC3 masks to 0xC0
    // and starts a character, while 0xA9 masks to 0x80 and continues it.
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

template <typename Map>
auto& slotFor(Map& map, std::string_view key) {
    // Looks up by view, so a string for the key is built only when the group is new.
    auto it = map.find(key);
    if (it == map.end()) it = map.emplace(std::string(key), typename Map::mapped_type{}).first;
    return it->second;
}

// Removes one occurrence of each of `gone` from `group`. A list changed only by appending and removing keeps its
// records in rising serials, and so does each of its groups: each is found by bisection, and a group that is out
// of order (or a record listed twice) costs one pass with a count of what leaves.
void eraseEach(std::vector<ProjectEntry>& group, std::span<const Record* const> gone) {
    const auto serialOf = [](const ProjectEntry& entry) { return entry.record->serial(); };
    std::vector<std::size_t> positions;
    positions.reserve(gone.size());
    for (const Record* record : gone) {
        const auto at = std::ranges::lower_bound(group, record->serial(), {}, serialOf);
        // Bisection only finds where the serial should be, so the record itself is compared. One
        // miss ends the attempt, and the shorter positions list then leads to the slow path.
        if (at == group.end() || at->record != record) break;
        positions.push_back(static_cast<std::size_t>(at - group.begin()));
    }
    std::ranges::sort(positions);
    // Two equal positions mean that a record was named twice in gone; one position cannot stand
    // for two removals, so the counting pass takes over.
    if (positions.size() == gone.size() && std::ranges::adjacent_find(positions) == positions.end()) {
        eraseAt(group, positions);
        return;
    }
    std::unordered_map<const Record*, std::size_t> left;
    for (const Record* record : gone) ++left[record];
    std::erase_if(group, [&](const ProjectEntry& entry) {
        const auto found = left.find(entry.record);
        // Once the count is used up, further occurrences of the same record stay in the group.
        if (found == left.end() || found->second == 0) return false;
        --found->second;
        return true;
    });
}

}  // namespace

void EntryIndex::sync(const RecordList& entries) {
    // After change, entries_ is empty without meaning an empty list. Without the listed_ test,
    // syncing to an empty list would return here and leave the old groups standing.
    if (listed_ && entries == entries_) return;
    if (!listed_) {
        byDay_.clear();
        byProject_.clear();
        listed_ = true;
    }
    // Walk both lists: the old entries that the new list keeps, in order, stay; the others are dropped,
    // and whatever follows the last kept entry is added.
    std::vector<const Record*> dropped;
    std::size_t old = 0;
    std::size_t next = 0;
    for (; next < entries.size(); ++next) {
        while (old < entries_.size() && entries_[old] != entries[next]) dropped.push_back(entries_[old++].get());
        // The old list is used up, so next stays at the first entry that was not matched; the
        // adding loop starts there.
        if (old == entries_.size()) break;
        ++old;
    }
    for (; old < entries_.size(); ++old) dropped.push_back(entries_[old].get());

    // When more than half would leave, the groups are rebuilt from the first entry. A reordered
    // list ends here: with six entries reversed, the walk matches the last one and drops five, and
    // 5 > 3.
    if (dropped.size() > entries_.size() / 2) {
        byDay_.clear();
        byProject_.clear();
        next = 0;
    } else {
        drop(dropped);
    }
    for (; next < entries.size(); ++next) add(*entries[next]);
    // Replaced last, because drop reads the old records, which this list keeps alive until now.
    entries_ = entries;
}

void EntryIndex::change(std::span<const Record* const> removed, std::span<const RecordPtr> added) {
    // Dropping comes first, while the records can still be read; the added ones then follow the
    // kept ones, as in the caller's list.
    drop(removed);
    for (const auto& entry : added) add(*entry);
    // From here the index holds no list of its own, so the caller's list must keep the indexed
    // records alive.
    entries_.clear();
    listed_ = false;
}

void EntryIndex::add(const Record& entry) {
    const TimeEntryRecord fields(entry);
    slotFor(byDay_, fields.day()).push_back(&entry);
    slotFor(byProject_, fields.projectId())
        .push_back({&entry, fields.day(), fields.description().value_or(""), fields.timeSlot().value_or(-1)});
}

void EntryIndex::drop(std::span<const Record* const> entries) {
    // A project may hold most of a long list, so its entries leave together: one pass over the part of its
    // group after the first that leaves, not one per entry. The ids are views into the leaving records,
    // which outlive this call.
    std::unordered_map<std::string_view, std::vector<const Record*>> leaving;
    for (const Record* entry : entries) {
        const TimeEntryRecord fields(*entry);
        // A day's group is erased once empty, so the index ends up with the same days as one built
        // afresh.
        if (const auto bucket = byDay_.find(fields.day()); bucket != byDay_.end()) {
            std::erase(bucket->second, entry);
            if (bucket->second.empty()) byDay_.erase(bucket);
        }
        leaving[fields.projectId()].push_back(entry);
    }
    for (const auto& [projectId, gone] : leaving) {
        const auto group = byProject_.find(projectId);
        if (group == byProject_.end()) continue;
        eraseEach(group->second, gone);
        if (group->second.empty()) byProject_.erase(group);
    }
}

std::span<const ProjectEntry> EntryIndex::ofProject(std::string_view projectId) const {
    const auto group = byProject_.find(projectId);
    if (group == byProject_.end()) return {};
    return group->second;
}

std::span<const Record* const> EntryIndex::onDay(std::string_view day) const {
    const auto bucket = byDay_.find(day);
    if (bucket == byDay_.end()) return {};
    return bucket->second;
}

std::string cellText(std::string_view description) {
    std::size_t characters = 0;
    for (std::size_t at = 0; at < description.size(); ++at) {
        if (isContinuationByte(description[at])) continue;
        // True at the first byte of character 21, so the cut never splits a character. Twenty-one
        // é take 42 bytes and are cut at byte 40.
        if (characters++ == kCellTextLength) return std::string(description.substr(0, at)) + "...";
    }
    return std::string(description);
}

WeekView buildWeekView(std::int64_t weekStart, const RecordList& projects, const EntryIndex& entries,
                       const std::optional<std::string>& selectedProject) {
    WeekView view;
    const auto dates = weekDates(weekStart);
    view.title = weekTitle(dates[0]);
    for (std::size_t column = 0; column < dates.size(); ++column) {
        view.days[column] = dayText(dates[column]);
        view.labels[column] = dayLabel(dates[column]);
    }

    const Record* found = selectedProject ? findProject(projects, *selectedProject).get() : nullptr;
    const std::string_view defaultDescription =
        found ? ProjectRecord(found->json()).defaultWorkDescription().value_or("") : "";
    // Set before the early returns, so the dialog texts are there without a selection too; the
    // hint below quotes this shortened text.
    view.dialogDescription = shownText(defaultDescription, kDescriptionCharacters);
    view.dialogHint = "Leave empty to use project default: \"" +
                      (defaultDescription.empty() ? "No default set" : view.dialogDescription) + "\"";
    if (!selectedProject) {
        view.projectText = "Select Project";
        view.emptyLook = EmptyLook::Unavailable;
        view.emptyTooltip = "Select a project first";
        return view;
    }
    view.emptyLook = EmptyLook::Available;
    view.emptyTooltip = "Drag to select range";
    if (!found) {
        // A selection that names no project (inconsistent stored data): nothing is filled.
        view.projectText = "Time";
        return view;
    }
    const ProjectRecord project(found->json());
    view.projectText = shownText(project.name(), kShortTextCharacters);
    if (isProjectColor(project.color())) view.projectColor = std::string(project.color());

    for (int column = 0; column < kDaysPerWeek; ++column) {
        // Fresh arrays for each column, indexed by slot: the entry whose text the cell shows, and
        // how many entries lie there.
        std::array<const Record*, kSlotsPerDay> own{};
        std::array<int, kSlotsPerDay> count{};
        for (const Record* record : entries.onDay(view.days[static_cast<std::size_t>(column)])) {
            const TimeEntryRecord entry(*record);
            const auto slot = entry.timeSlot();
            // Entries without a valid slot are left out here, which keeps the index below within
            // the arrays.
            if (!slot) continue;
            const auto at = static_cast<std::size_t>(*slot);
            ++count[at];
            // The first entry of the selected project in list order wins. The count above has
            // already taken in every entry in the slot, whatever its project.
            if (!own[at] && entry.projectId() == *selectedProject) own[at] = record;
        }
        // Walking the slots in rising order inside the column loop gives filled its order by
        // column, then slot.
        for (int slot = 0; slot < kSlotsPerDay; ++slot) {
            const auto at = static_cast<std::size_t>(slot);
            if (!own[at]) continue;
            // The project's default stands in when the entry has no description, and may be empty
            // itself.
            const std::string_view description = TimeEntryRecord(*own[at]).description().value_or(defaultDescription);
            std::string tooltip =
                view.projectText + " - " +
                (description.empty() ? "No description" : shownText(description, kDescriptionCharacters));
            if (count[at] > 1) tooltip += " (" + std::to_string(count[at]) + " projects total)";
            view.filled.push_back({column, slot, cellText(description), std::move(tooltip)});
        }
    }
    return view;
}

Json toJson(const WeekView& view) {
    // Built on the first call and reused, since the labels do not depend on the view.
    static const Json slotLabels = [] {
        Json labels = Json::array();
        for (int slot = 0; slot < kSlotsPerDay; ++slot) labels.push_back(slotLabel(slot));
        return labels;
    }();
    Json filled = Json::array();
    for (const auto& cell : view.filled) {
        filled.push_back(
            {{"column", cell.column}, {"slot", cell.slot}, {"text", cell.text}, {"tooltip", cell.tooltip}});
    }
    return {
        {"title", view.title},
        {"days", view.days},
        {"labels", view.labels},
        {"slots", slotLabels},
        {"project", {{"text", view.projectText}, {"color", view.projectColor ? Json(*view.projectColor) : Json()}}},
        {"empty",
         {{"look", view.emptyLook == EmptyLook::Available ? "available" : "unavailable"},
          {"tooltip", view.emptyTooltip}}},
        {"filled", std::move(filled)},
        {"dialog", {{"description", view.dialogDescription}, {"hint", view.dialogHint}}},
    };
}

}  // namespace brindle
