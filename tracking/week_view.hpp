#pragma once
// What the week calendar shows for one week and the selected project, computed here so that the
// page never holds the entry list. Entries are indexed by day, so a week costs what it holds.

#include "core/json.hpp"
#include "core/record_list.hpp"
#include "tracking/week.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brindle {

// An entry of a project with the fields its summary reads, read as the entry was indexed: the texts are views
// into the record, which lives as long as the list holds it.
struct ProjectEntry {
    const Record* record = nullptr;
    std::string_view day;
    std::string_view description;  // empty when missing
    int slot = -1;                 // -1 when stored data holds no valid slot
};

// The time entries grouped by `day` text and by `projectId`, each group in list order.
class EntryIndex {
public:
    // Brings the index to this list. A list that keeps the indexed entries in their order and appends
    // new ones (every change the tracker makes) costs what changed; any other list is indexed anew.
    void sync(const RecordList& entries);
    // A change the caller makes to the list the index stands for, told before the removed entries can go:
    // they leave, `added` follow at the end. Costs what changed; the index no longer knows the list as a
    // whole, so the next sync indexes anew.
    void change(std::span<const Record* const> removed, std::span<const RecordPtr> added);

    // The list as last synced; empty once a change has been told.
    [[nodiscard]] const RecordList& entries() const { return entries_; }

    [[nodiscard]] std::span<const Record* const> onDay(std::string_view day) const;
    // The project's own entries, as the list orders them: a summary reads them without a pass over every entry.
    [[nodiscard]] std::span<const ProjectEntry> ofProject(std::string_view projectId) const;
    [[nodiscard]] std::size_t countOf(std::string_view projectId) const { return ofProject(projectId).size(); }

private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    template <typename T>
    using ByText = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

    void add(const Record& entry);
    // Takes the entries out of their days and their projects.
    void drop(std::span<const Record* const> entries);

    RecordList entries_;
    bool listed_ = true;  // entries_ is the list the index stands for
    ByText<std::vector<const Record*>> byDay_;
    ByText<std::vector<ProjectEntry>> byProject_;
};

// How every cell without an entry of the selected project looks.
enum class EmptyLook { Available, Unavailable };

struct FilledCell {
    int column = 0;
    int slot = 0;
    std::string text;
    std::string tooltip;
    friend bool operator==(const FilledCell&, const FilledCell&) = default;
};

struct WeekView {
    std::string title;
    std::array<std::string, kDaysPerWeek> days;  // the columns' Days, Monday first
    std::array<std::string, kDaysPerWeek> labels;
    std::string projectText;                  // the header's project cell
    std::optional<std::string> projectColor;  // a palette name, or nothing for the plain look
    EmptyLook emptyLook = EmptyLook::Unavailable;
    std::string emptyTooltip;
    std::vector<FilledCell> filled;  // by column, then slot
    std::string dialogDescription;   // what the edit dialog starts with
    std::string dialogHint;
};

[[nodiscard]] WeekView buildWeekView(std::int64_t weekStart, const RecordList& projects, const EntryIndex& entries,
                                     const std::optional<std::string>& selectedProject);

[[nodiscard]] Json toJson(const WeekView& view);

// The first 20 characters of a description, then "..." when it was longer.
[[nodiscard]] std::string cellText(std::string_view description);

}  // namespace brindle
