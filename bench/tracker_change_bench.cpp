// A change of a few entries as the page makes it, timed as the page waits for it: the whole channel call
// from the parameters' JSON text to the reply's text, the store write to a real SQLite file included.
// Saving five cells, "Delete Selected" of those five and adding a project, over 1,000 to 1,000,000
// entries. Each call is also timed in the processor time of its thread, which leaves out the wait for the
// disk's sync. The reference, measured in the same run on the same list, is one copy of the entry list: the
// least a design that builds each changed list anew pays, before it stores or indexes anything.

#include "bench/core_calls.hpp"
#include "bench/timing.hpp"
#include "core/app_model.hpp"
#include "core/json_text.hpp"
#include "core/methods.hpp"
#include "core/records.hpp"
#include "core/sqlite_store.hpp"
#include "core/testing/fakes.hpp"
#include "tracking/tracker.hpp"
#include "tracking/tracker_methods.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace brindle {
namespace {

using bench::median;
using bench::milliseconds;
using bench::percentile95;
using Clocked = std::chrono::steady_clock;

constexpr int kProjects = 10;
constexpr int kSlotsUsed = 40;  // quarter-hours a day, from 08:00

std::string projectId(int project) {
    return std::to_string(1704700800000 + project * 7919);
}

std::string dayText(int daysFromStart) {
    using namespace std::chrono;
    const year_month_day date{sys_days{2013y / January / 7} + days{daysFromStart}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

// The projects take turns in runs of eight quarter-hours, forty a day.
void fill(KeyValueStore& store, std::size_t entries) {
    RecordList projects;
    for (int p = 0; p < kProjects; ++p) {
        projects.push_back(makeRecord(
            Json{{"id", projectId(p)}, {"name", "Project " + std::to_string(p)}, {"color", "blue"}, {"rate", 85}}));
    }
    RecordList list;
    list.reserve(entries);
    for (std::size_t i = 0; i < entries; ++i) {
        Json entry = {{"id", std::to_string(1357545600000 + static_cast<std::int64_t>(i / 8) * 60'000) + "-" +
                                 std::to_string(i % 8)},
                      {"projectId", projectId(static_cast<int>(i / 8) % kProjects)},
                      {"day", dayText(static_cast<int>(i / kSlotsUsed))},
                      {"timeSlot", 32 + static_cast<int>(i % kSlotsUsed)}};
        if (i % 3 != 0) entry["description"] = "Implementing the invoice export for the portal";
        list.push_back(makeRecord(std::move(entry)));
    }
    if (!store.setList(keys::projects, projects) || !store.setList(keys::timeEntries, list)) {
        std::fprintf(stderr, "cannot fill the store\n");
        std::exit(1);
    }
}

struct Samples {
    std::vector<double> wall, cpu;
};

// One call, timed on the wall clock and in its thread's processor time.
void timedCall(const MethodTable& methods, std::string_view name, const std::string& params, Samples* samples) {
    const double cpuStart = bench::threadCpuMilliseconds();
    const auto start = Clocked::now();
    bench::callAsChannel(methods, name, params);
    const auto elapsed = Clocked::now() - start;
    const double cpu = bench::threadCpuMilliseconds() - cpuStart;
    if (samples) {
        samples->wall.push_back(milliseconds(elapsed));
        samples->cpu.push_back(cpu);
    }
}

struct Figures {
    Samples save, remove, addProject;
    std::vector<double> reference;
};

void printRow(std::size_t entries, const char* what, const Samples& samples, const std::vector<double>& reference) {
    std::printf("%9zu  %-12s wall %7.3f / %7.3f   cpu %7.3f / %7.3f   reference %7.3f / %7.3f\n", entries, what,
                median(samples.wall), percentile95(samples.wall), median(samples.cpu), percentile95(samples.cpu),
                median(reference), percentile95(reference));
}

void run(std::size_t entries, int rounds) {
    const auto folder = std::filesystem::temp_directory_path() / ("tracker_change_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        auto store = std::move(*SqliteStore::open(folder / "store.sqlite"));
        fill(*store, entries);
    }
    // Opened again, as the app finds the store at start.
    auto store = std::move(*SqliteStore::open(folder / "store.sqlite"));
    bench::NoBackup backup;
    bench::QuietConsole console;
    bench::StepClock clock(1'704'700'800'000);
    bench::SameThread background;
    AppModel model(*store, backup, background, console);
    model.load();
    testing::ScriptedDialogs dialogs;
    TimeTracker tracker(model, *store, clock, console, dialogs);
    MethodTable methods;
    addTrackerMethods(methods, tracker);
    timedCall(methods, "tracker.open", "{}", nullptr);
    timedCall(methods, "tracker.selectProject", R"({"projectId":")" + projectId(0) + R"("})", nullptr);

    std::mt19937 random(7);
    const int days = static_cast<int>(entries / kSlotsUsed);
    Figures figures;
    for (int round = 0; round < rounds; ++round) {
        const std::string day = dayText(static_cast<int>(random() % static_cast<unsigned>(days)));
        const int slot = 32 + static_cast<int>(random() % (kSlotsUsed - 5));
        Json cells = Json::array();
        for (int k = 0; k < 5; ++k) cells.push_back(cellKey(day, slot + k));
        const std::string cellsText = toJsonText(cells);
        timedCall(methods, "tracker.saveCells", R"({"cells":)" + cellsText + R"(,"description":"Client meeting"})",
                  &figures.save);
        timedCall(methods, "tracker.deleteCells", R"({"cells":)" + cellsText + "}", &figures.remove);
        // Five entries back, so the list keeps its length from round to round.
        timedCall(methods, "tracker.saveCells", R"({"cells":)" + cellsText + R"(,"description":""})", nullptr);
        if (round % 4 == 0) {
            timedCall(methods, "tracker.addProject", R"({"name":"Project )" + std::to_string(round) + R"("})",
                      &figures.addProject);
        }
        const auto start = Clocked::now();
        const RecordList copy = model.timeEntries();
        figures.reference.push_back(milliseconds(Clocked::now() - start));
        if (copy.size() != model.timeEntries().size()) std::exit(1);
    }
    printRow(entries, "saveCells", figures.save, figures.reference);
    printRow(entries, "deleteCells", figures.remove, figures.reference);
    printRow(entries, "addProject", figures.addProject, figures.reference);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace brindle

int main() {
    std::printf(
        "whole channel calls (wall clock, and the thread's processor time apart from waiting for the disk)\n"
        "against one copy of the entry list (the reference); median / 95th percentile in ms\n");
    for (const std::size_t entries : {1'000UL, 10'000UL, 100'000UL, 1'000'000UL}) {
        brindle::run(entries, entries >= 1'000'000 ? 40 : 100);
    }
}
