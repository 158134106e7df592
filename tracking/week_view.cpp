#include "tracking/week_view.hpp"

#include "tracking/palette.hpp"

#include <cmath>

namespace brindle {
namespace {

constexpr std::size_t kCellTextLength = 20;

std::string_view nonEmptyText(const Json& record, std::string_view name) {
    return textField(record, name).value_or(std::string_view{});
}

bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

const char* lookName(EmptyLook look) { return look == EmptyLook::Available ? "available" : "unavailable"; }

}  // namespace

std::optional<std::string_view> textField(const Json& record, std::string_view name) {
    if (!record.is_object()) return std::nullopt;
    const auto it = record.find(name);
    if (it == record.end() || !it->is_string()) return std::nullopt;
    return std::string_view(it->get_ref<const std::string&>());
}

std::optional<int> slotOf(const Json& entry) {
    if (!entry.is_object()) return std::nullopt;
    const auto it = entry.find("timeSlot");
    if (it == entry.end() || !it->is_number()) return std::nullopt;
    // 36 and 36.0 are the same number in JSON.
    const double slot = it->get<double>();
    if (!(slot >= 0 && slot < kSlotsPerDay) || std::floor(slot) != slot) return std::nullopt;
    return static_cast<int>(slot);
}

EntryIndex::EntryIndex(RecordList entries) : entries_(std::move(entries)) {
    for (std::size_t position = 0; position < entries_.size(); ++position) {
        const Json& entry = entries_[position]->json();
        if (const auto day = textField(entry, "day")) {
            auto bucket = byDay_.find(*day);
            if (bucket == byDay_.end()) bucket = byDay_.emplace(std::string(*day), std::vector<std::uint32_t>{}).first;
            bucket->second.push_back(static_cast<std::uint32_t>(position));
        }
        if (const auto project = textField(entry, "projectId")) {
            auto count = perProject_.find(*project);
            if (count == perProject_.end()) count = perProject_.emplace(std::string(*project), 0).first;
            ++count->second;
        }
    }
}

std::span<const std::uint32_t> EntryIndex::onDay(std::string_view day) const {
    const auto bucket = byDay_.find(day);
    if (bucket == byDay_.end()) return {};
    return bucket->second;
}

std::size_t EntryIndex::countOf(std::string_view projectId) const {
    const auto count = perProject_.find(projectId);
    return count == perProject_.end() ? 0 : count->second;
}

const Record* findProject(const RecordList& projects, std::string_view id) {
    for (const auto& project : projects) {
        if (textField(project->json(), "id") == id) return project.get();
    }
    return nullptr;
}

std::string cellText(std::string_view description) {
    std::size_t characters = 0;
    for (std::size_t at = 0; at < description.size(); ++at) {
        if (isContinuationByte(description[at])) continue;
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

    const Record* project = selectedProject ? findProject(projects, *selectedProject) : nullptr;
    const std::string_view defaultDescription = project ? nonEmptyText(project->json(), "defaultWorkDescription") : "";
    view.dialogDescription = defaultDescription;
    view.dialogHint = "Leave empty to use project default: \"" +
                      std::string(defaultDescription.empty() ? "No default set" : defaultDescription) + "\"";
    if (!selectedProject) {
        view.projectText = "Select Project";
        view.emptyLook = EmptyLook::Unavailable;
        view.emptyTooltip = "Select a project first";
        return view;
    }
    view.emptyLook = EmptyLook::Available;
    view.emptyTooltip = "Drag to select range";
    if (!project) {
        // A selection that names no project (inconsistent stored data): nothing is filled.
        view.projectText = "Time";
        return view;
    }
    const std::string_view projectName = nonEmptyText(project->json(), "name");
    view.projectText = projectName;
    if (const auto color = textField(project->json(), "color"); color && isProjectColor(*color)) {
        view.projectColor = std::string(*color);
    }

    for (int column = 0; column < kDaysPerWeek; ++column) {
        std::array<const Json*, kSlotsPerDay> own{};
        std::array<int, kSlotsPerDay> count{};
        for (const std::uint32_t position : entries.onDay(view.days[static_cast<std::size_t>(column)])) {
            const Json& entry = entries.entries()[position]->json();
            const auto slot = slotOf(entry);
            if (!slot) continue;
            const auto at = static_cast<std::size_t>(*slot);
            ++count[at];
            if (!own[at] && textField(entry, "projectId") == *selectedProject) own[at] = &entry;
        }
        for (int slot = 0; slot < kSlotsPerDay; ++slot) {
            const auto at = static_cast<std::size_t>(slot);
            if (!own[at]) continue;
            std::string_view description = nonEmptyText(*own[at], "description");
            if (description.empty()) description = defaultDescription;
            std::string tooltip =
                std::string(projectName) + " - " + std::string(description.empty() ? "No description" : description);
            if (count[at] > 1) tooltip += " (" + std::to_string(count[at]) + " projects total)";
            view.filled.push_back({column, slot, cellText(description), std::move(tooltip)});
        }
    }
    return view;
}

Json toJson(const WeekView& view) {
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
        {"empty", {{"look", lookName(view.emptyLook)}, {"tooltip", view.emptyTooltip}}},
        {"filled", std::move(filled)},
        {"dialog", {{"description", view.dialogDescription}, {"hint", view.dialogHint}}},
    };
}

}  // namespace brindle
