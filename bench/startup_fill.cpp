// Fills the application's store for the start-up benchmark, where the application will look for it (the
// XDG data folder). With N entries: ten projects, the first one selected, N entries ending today (forty
// quarter-hours a day, the projects taking turns in runs of eight), so the first week shows some. With 0:
// nothing but the disclaimer, as a new user has it after agreeing once. Either way the disclaimer is
// accepted and a backup file is chosen (in ~/Documents), so the first screen is the week calendar and no
// save dialog asks where the backup goes. With --oversized, the store of bench/oversized_store.hpp instead
// ("plain", "names" or "number"), its entries on today and the three days before.
// usage: startup_fill ENTRIES
//        startup_fill --oversized plain|names|number
#include "bench/oversized_store.hpp"
#include "core/records.hpp"
#include "core/sqlite_store.hpp"
#include "shell/identity.hpp"

#include <glib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace brindle {
namespace {

constexpr int kProjects = 10;
constexpr int kSlotsUsed = 40;

std::string projectId(int project) {
    return std::to_string(1704700800000 + project * 7919);
}

std::string dayBefore(const std::tm& today, int days) {
    std::tm day = today;
    day.tm_mday -= days;
    day.tm_hour = 12;
    std::mktime(&day);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &day);
    return text;
}

void fail(const char* what) {
    std::fprintf(stderr, "cannot fill the store: %s\n", what);
    std::exit(1);
}

RecordList recordsOf(const Json& list) {
    RecordList records;
    for (const auto& record : list) records.push_back(makeRecord(record));
    return records;
}

void fillOversized(KeyValueStore& store, bench::OversizedTexts texts, const std::tm& today) {
    const auto lists = bench::oversizedLists(texts, [&today](int k) { return dayBefore(today, k); });
    if (!store.setList(keys::projects, recordsOf(lists.projects)) ||
        !store.setList(keys::timeEntries, recordsOf(lists.timeEntries)) ||
        !store.setList(keys::invoices, recordsOf(lists.invoices)) ||
        !store.set(keys::selectedProject, lists.selectedProject)) {
        fail("lists");
    }
}

}  // namespace
}  // namespace brindle

int main(int argc, char** argv) {
    using namespace brindle;
    const bool oversized = argc == 3 && std::string_view(argv[1]) == "--oversized";
    const auto texts = oversized ? bench::oversizedTextsNamed(argv[2]) : std::nullopt;
    if (oversized ? !texts : argc != 2) fail("usage: startup_fill ENTRIES | --oversized plain|names|number");
    const auto folder = std::filesystem::path(g_get_user_data_dir()) / identity::identifier;
    std::filesystem::create_directories(folder);
    auto opened = SqliteStore::open(folder / "store.sqlite");
    if (!opened) fail(opened.error().c_str());
    KeyValueStore& store = **opened;
    const auto documents = std::filesystem::path(g_get_home_dir()) / "Documents";
    std::filesystem::create_directories(documents);
    if (!store.set(keys::disclaimer, "true") ||
        !store.set(keys::backupFilePath, (documents / "backup.json").string())) {
        fail("disclaimer and backup file");
    }
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    if (texts) {
        fillOversized(store, *texts, today);
        return 0;
    }
    const std::size_t entries = std::strtoull(argv[1], nullptr, 10);
    if (entries == 0) return 0;

    RecordList projects;
    for (int p = 0; p < kProjects; ++p) {
        projects.push_back(makeRecord(
            Json{{"id", projectId(p)}, {"name", "Project " + std::to_string(p)}, {"color", "blue"}, {"rate", 85}}));
    }
    RecordList list;
    list.reserve(entries);
    std::string day;
    for (std::size_t i = 0; i < entries; ++i) {
        if (i % kSlotsUsed == 0) day = dayBefore(today, static_cast<int>(i / kSlotsUsed));
        Json entry = {{"id", std::to_string(1357545600000 + static_cast<std::int64_t>(i / 8) * 60'000) + "-" +
                                 std::to_string(i % 8)},
                      {"projectId", projectId(static_cast<int>(i / 8) % kProjects)},
                      {"day", day},
                      {"timeSlot", 32 + static_cast<int>(i % kSlotsUsed)}};
        if (i % 3 != 0) entry["description"] = "Implementing the invoice export for the portal";
        list.push_back(makeRecord(std::move(entry)));
    }
    if (!store.setList(keys::projects, projects) || !store.setList(keys::timeEntries, list) ||
        !store.set(keys::selectedProject, projectId(0))) {
        fail("lists");
    }
    return 0;
}
