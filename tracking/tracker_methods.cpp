#include "tracking/tracker_methods.hpp"

#include "core/billing.hpp"
#include "core/records.hpp"
#include "core/utf8.hpp"
#include "tracking/palette.hpp"
#include "tracking/project_settings.hpp"
#include "tracking/project_summary.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace brindle {
namespace {

Json projectCards(TimeTracker& tracker) {
    Json cards = Json::array();
    for (const auto& record : tracker.projects()) {
        const ProjectRecord project(record->json());
        cards.push_back({{"id", project.id()},
                         {"name", shownProjectField("name", project.name())},
                         {"color", isProjectColor(project.color()) ? Json(project.color()) : Json()},
                         {"hours", tracker.getTotalHours(project.id())}});
    }
    return cards;
}

std::expected<std::vector<CellRef>, std::string> cellsOf(const Json& params) {
    const auto list = Params(params).value("cells");
    if (!list) return std::unexpected(list.error());
    const std::string wrong = "invalid args: `cells` must be a list of cell keys";
    if (!list->is_array()) return std::unexpected(wrong);
    std::vector<CellRef> cells;
    for (const auto& key : *list) {
        const auto cell = key.is_string() ? parseCellKey(key.get_ref<const std::string&>()) : std::nullopt;
        if (!cell) return std::unexpected(wrong);
        cells.push_back(*cell);
    }
    return cells;
}

// Registers a method that changes the tracker and answers with the state afterwards.
template <typename Change>
void add(MethodTable& methods, std::string name, TimeTracker& tracker, Change change) {
    methods.add(std::move(name), [&tracker, change](const Json& params, Reply reply) {
        const std::expected<void, std::string> changed = change(params);
        if (!changed) {
            reply(std::unexpected(changed.error()));
            return;
        }
        reply(trackerState(tracker));
    });
}

// Registers a method that reads one project and answers with what `show` makes of it, or null when the
// project no longer exists.
template <typename Show>
void addProjectView(MethodTable& methods, std::string name, TimeTracker& tracker, Show show) {
    methods.add(std::move(name), [&tracker, show](const Json& params, Reply reply) {
        const auto id = Params(params).string("id", kShortTextCharacters);
        if (!id) {
            reply(std::unexpected(id.error()));
            return;
        }
        const RecordPtr project = findProject(tracker.projects(), *id);
        reply(project ? show(project->json()) : Json());
    });
}

// Rows the summary window gets with its first reply: more than fill its view, so a short summary needs no other call.
constexpr std::size_t kSummaryFirstRows = 100;
// Enough rows for any range the summary window scrolls to, and never a reply that grows with the data.
constexpr double kMostSummaryRowsPerCall = 500;

// The summary last asked for, kept while its project record, the entry list and the invoice snapshot are the ones
// it was built from: the window asks for its rows a range at a time, and each range must not sort every entry again.
class KeptSummary {
public:
    const ProjectSummary& of(TimeTracker& tracker, const RecordPtr& project) {
        const std::uint64_t version = tracker.timeEntriesVersion();
        if (!summary_ || project_ != project || version_ != version || invoices_ != tracker.invoices()) {
            summary_.emplace(project->json(), tracker.entriesOf(ProjectRecord(project->json()).id()),
                             tracker.invoices());
            project_ = project;
            version_ = version;
            invoices_ = tracker.invoices();
        }
        return *summary_;
    }

private:
    std::optional<ProjectSummary> summary_;
    // Records never change, so the same pointers are the same project and invoices; holding them keeps the
    // pointers from being reused for others.
    RecordPtr project_;
    std::uint64_t version_ = 0;
    RecordList invoices_;
};

// The summary window: its first reply with the head, the foot and the first rows, and further rows by range.
void addSummaryMethods(MethodTable& methods, TimeTracker& tracker) {
    auto kept = std::make_shared<KeptSummary>();
    methods.add("tracker.projectSummary", [&tracker, kept](const Json& params, Reply reply) {
        const auto id = Params(params).string("id", kShortTextCharacters);
        if (!id) return reply(std::unexpected(id.error()));
        const RecordPtr project = findProject(tracker.projects(), *id);
        reply(project ? kept->of(tracker, project).view(kSummaryFirstRows) : Json());
    });
    methods.add("tracker.projectSummaryRows", [&tracker, kept](const Json& params, Reply reply) {
        const auto id = Params(params).string("id", kShortTextCharacters);
        if (!id) return reply(std::unexpected(id.error()));
        const auto range = Params(params).rowRange(kMostSummaryRowsPerCall);
        if (!range) return reply(std::unexpected(range.error()));
        const RecordPtr project = findProject(tracker.projects(), *id);
        reply(project ? kept->of(tracker, project).rows(range->from, range->count) : Json());
    });
}

// The project panel's calls: adding by name, renaming, per-keystroke settings, and the two views.
void addPanelMethods(MethodTable& methods, TimeTracker& tracker) {
    using Done = std::expected<void, std::string>;
    // Answers with the project cards, the total and whether a project was added (a blank name adds none).
    // A new project is not selected and has no entries, so the week shown stays as it was: leaving it out
    // keeps the reply and the page's work to what a new card changes.
    methods.add("tracker.addProject", [&tracker](const Json& params, Reply reply) {
        const auto name = Params(params).string("name");
        if (!name) {
            reply(std::unexpected(name.error()));
            return;
        }
        if (auto tooLong = tooLongMessage(*name, kProjectNameLimit)) {
            reply(std::unexpected(std::move(*tooLong)));
            return;
        }
        const bool added = addProjectNamed(tracker, *name).has_value();
        reply(Json{{"added", added}, {"projects", projectCards(tracker)}, {"totalHours", tracker.totalHours()}});
    });
    add(methods, "tracker.renameProject", tracker, [&tracker](const Json& params) -> Done {
        const auto id = Params(params).string("id", kShortTextCharacters);
        if (!id) return std::unexpected(id.error());
        const auto name = Params(params).string("name");
        if (!name) return std::unexpected(name.error());
        if (auto tooLong = tooLongMessage(trimmed(*name), kProjectNameLimit)) return std::unexpected(*tooLong);
        renameProject(tracker, *id, *name);
        return {};
    });
    add(methods, "tracker.editProjectSetting", tracker, [&tracker](const Json& params) -> Done {
        const auto id = Params(params).string("id", kShortTextCharacters);
        if (!id) return std::unexpected(id.error());
        const auto field = Params(params).string("field");
        if (!field) return std::unexpected(field.error());
        const auto text = Params(params).string("text");
        if (!text) return std::unexpected(text.error());
        if (auto tooLong = projectFieldTooLong(*field, *text)) return std::unexpected(*tooLong);
        const auto change = settingsChange(*field, *text);
        if (!change) return std::unexpected(change.error());
        tracker.onProjectUpdate(*id, *change);
        return {};
    });
    addProjectView(methods, "tracker.projectSettings", tracker,
                   [](const Json& project) { return settingsFormView(project); });
    addProjectView(methods, "tracker.projectBilling", tracker,
                   [](const Json& project) { return billingFormView(project); });
    addProjectView(methods, "tracker.projectEInvoice", tracker,
                   [](const Json& project) { return eInvoiceFormView(project); });
    methods.add("tracker.currencies", [](const Json&, Reply reply) {
        Json choices = Json::array();
        for (const auto& [code, name] : currencyChoices()) choices.push_back({{"code", code}, {"name", name}});
        reply(std::move(choices));
    });
    addSummaryMethods(methods, tracker);
}

}  // namespace

Json trackerState(TimeTracker& tracker) {
    const auto& selected = tracker.selectedProject();
    return {
        {"selectedProject", selected ? Json(*selected) : Json()},
        {"projects", projectCards(tracker)},
        {"totalHours", tracker.totalHours()},
        {"week", toJson(tracker.weekView())},
    };
}

void addTrackerMethods(MethodTable& methods, TimeTracker& tracker) {
    using Done = std::expected<void, std::string>;
    add(methods, "tracker.open", tracker, [&tracker](const Json&) -> Done {
        tracker.open();
        return {};
    });
    add(methods, "tracker.selectProject", tracker, [&tracker](const Json& params) -> Done {
        auto id = Params(params).optionalString("projectId", kShortTextCharacters);
        if (!id) return std::unexpected(id.error());
        tracker.onProjectSelect(std::move(*id));
        return {};
    });
    add(methods, "tracker.navigateWeek", tracker, [&tracker](const Json& params) -> Done {
        const auto direction = Params(params).string("direction");
        if (!direction) return std::unexpected(direction.error());
        const auto step = parseWeekStep(*direction);
        if (!step) return std::unexpected("invalid args: `direction` must be \"prev\" or \"next\"");
        tracker.onWeekNavigate(*step);
        return {};
    });
    add(methods, "tracker.currentWeek", tracker, [&tracker](const Json&) -> Done {
        tracker.onGoToCurrentWeek();
        return {};
    });
    add(methods, "tracker.saveCells", tracker, [&tracker](const Json& params) -> Done {
        const auto cells = cellsOf(params);
        if (!cells) return std::unexpected(cells.error());
        const auto description = Params(params).string("description");
        if (!description) return std::unexpected(description.error());
        if (auto tooLong = tooLongMessage(*description, kDescriptionLimit)) return std::unexpected(*tooLong);
        const auto& project = tracker.selectedProject();
        if (!project) return std::unexpected("no project is selected");
        tracker.onTimeEntriesBulkSet(*cells, *project, *description);
        return {};
    });
    add(methods, "tracker.deleteCells", tracker, [&tracker](const Json& params) -> Done {
        const auto cells = cellsOf(params);
        if (!cells) return std::unexpected(cells.error());
        tracker.deleteOwnEntries(*cells);
        return {};
    });
    add(methods, "tracker.updateProject", tracker, [&tracker](const Json& params) -> Done {
        const auto id = Params(params).string("id", kShortTextCharacters);
        if (!id) return std::unexpected(id.error());
        const auto fields = Params(params).value("fields");
        if (!fields) return std::unexpected(fields.error());
        if (!fields->is_object()) return std::unexpected("invalid args: `fields` must be an object");
        if (auto tooLong = projectFieldsTooLong(*fields)) return std::unexpected(*tooLong);
        return tracker.onProjectUpdate(*id, *fields);
    });
    add(methods, "tracker.deleteProject", tracker, [&tracker](const Json& params) -> Done {
        const auto id = Params(params).string("id", kShortTextCharacters);
        if (!id) return std::unexpected(id.error());
        tracker.onProjectDelete(*id);
        return {};
    });
    addPanelMethods(methods, tracker);
}

}  // namespace brindle
