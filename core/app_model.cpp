#include "core/app_model.hpp"

#include "core/records.hpp"

namespace brindle {
namespace {

constexpr std::string_view kProjectsFailure = "Error saving projects to localStorage:";
constexpr std::string_view kTimeEntriesFailure = "Error saving time entries to localStorage:";

}  // namespace

AppModel::AppModel(KeyValueStore& store, BackupScheduler& backup, Console& console)
    : store_(store), backup_(backup), console_(console) {}

AppModel::HeldList AppModel::read(std::string_view key, RecordList fallback) {
    auto stored = store_.getList(key);
    if (!stored) return {std::move(fallback), true};
    if (!*stored) return {std::move(fallback), false};
    return {std::move(**stored), false};
}

void AppModel::load() {
    projects_ = read(keys::projects, seedProjects());
    timeEntries_ = read(keys::timeEntries, {});
    ++timeEntriesVersion_;
}

bool AppModel::firstDisplayed() {
    const auto accepted = store_.get(keys::disclaimer);
    const bool disclaimerOpens = !accepted || *accepted != "true";
    writeBackBoth();
    return disclaimerOpens;
}

void AppModel::reloadAfterRestore() {
    load();
    writeBackBoth();
}

void AppModel::setProjects(RecordList projects) {
    projects_ = {std::move(projects), false};
    writeBack(keys::projects, projects_, kProjectsFailure);
}

void AppModel::setTimeEntries(RecordList timeEntries) {
    timeEntries_ = {std::move(timeEntries), false};
    ++timeEntriesVersion_;
    writeBack(keys::timeEntries, timeEntries_, kTimeEntriesFailure);
}

void AppModel::acceptDisclaimer() {
    if (const auto stored = store_.set(keys::disclaimer, "true"); !stored) {
        console_.error("Error saving disclaimer acceptance: " + stored.error());
        return;
    }
    backup_.syncLocalStorageToFile();
}

void AppModel::writeBack(std::string_view key, const HeldList& list, std::string_view failure) {
    if (list.unread) return;
    if (const auto stored = store_.setList(key, list.records); !stored) {
        console_.error(std::string(failure) + " " + stored.error());
        return;
    }
    backup_.syncLocalStorageToFile();
}

void AppModel::writeBackBoth() {
    writeBack(keys::projects, projects_, kProjectsFailure);
    writeBack(keys::timeEntries, timeEntries_, kTimeEntriesFailure);
}

}  // namespace brindle
