// The store with years of time entries: loading both lists at start and storing a change of five cells,
// each against what the page's own JSON engine (node, measured in the same run) needs for the same list.

#include "bench/timing.hpp"
#include "core/json_text.hpp"
#include "core/sqlite_store.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace brindle {
namespace {

using bench::median;
using bench::milliseconds;

// A multiple of 40, the entries of one day, so the list ends on a full day: 100,000 entries make
// 2,500 days and 12,500 runs of eight. The load check and the random choice of a day below both
// count on this number.
constexpr std::size_t kEntries = 100'000;
constexpr std::string_view kProjectsKey = "timeTracker_projects";
constexpr std::string_view kEntriesKey = "timeTracker_timeEntries";

// Built once and shared by both benchmarks: the lists as first stored, the folder that holds the
// store file, and node's times, which serve as the references.
struct Fixture {
    std::filesystem::path folder;
    RecordList projects;
    RecordList entries;
    std::size_t textBytes = 0;
    double nodeParseMs = 0;
    double nodeStringifyMs = 0;
    bool nodeWritesTheSameText = false;
};

// Calendar arithmetic on whole days, with no time zone involved: 0 gives "2019-01-07" and 25 gives
// "2019-02-01".
std::string dayText(int daysFromStart) {
    using namespace std::chrono;
    const year_month_day date{sys_days{2019y / January / 7} + days{daysFromStart}};
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text.data();
}

// The id joins the moment of saving and the position within that save, so entries saved together
// stay distinct as long as their positions differ.
RecordPtr timeEntry(std::int64_t savedAt, int position, const std::string& projectId, const std::string& day, int slot,
                    std::string_view description) {
    Json entry = {{"id", std::to_string(savedAt) + "-" + std::to_string(position)},
                  {"projectId", projectId},
                  {"day", day},
                  {"timeSlot", slot}};
    // An empty description leaves the field out altogether instead of storing an empty string, so
    // the records come in two shapes.
    if (!description.empty()) entry["description"] = description;
    return makeRecord(std::move(entry));
}

// Ten projects, forty quarter-hours a day for 2,500 days, saved in runs of eight.
void makeLists(Fixture& fixture) {
    static constexpr std::array<std::string_view, 5> descriptions = {
        "", "Client meeting", "Implementing the invoice export for the portal", "Code review and fixes",
        "Writing the quarterly report draft"};
    std::vector<std::string> projectIds;
    for (int p = 0; p < 10; ++p) {
        projectIds.push_back(std::to_string(1704700800000 + p * 7919));
        fixture.projects.push_back(makeRecord(Json{{"id", projectIds.back()},
                                                   {"name", "Project " + std::to_string(p)},
                                                   {"color", "blue"},
                                                   {"rate", 85 + p},
                                                   {"clientName", "Client " + std::to_string(p)}}));
    }
    // Entry 51, for example, is position 3 of run 6: id "1546819560000-3", the seventh project,
    // day 1 (2019-01-08), slot 32 + 11 = 43 and the description "Client meeting". A day holds five
    // runs, so a project has at most one run in it and no slot of a day is filled twice.
    for (std::size_t i = 0; i < kEntries; ++i) {
        const auto run = static_cast<std::int64_t>(i / 8);
        fixture.entries.push_back(timeEntry(1546819200000 + run * 60'000, static_cast<int>(i % 8),
                                            projectIds[(i / 8) % projectIds.size()], dayText(static_cast<int>(i / 40)),
                                            32 + static_cast<int>(i % 40),
                                            descriptions[(i / 8) % descriptions.size()]));
    }
}

// Median milliseconds of node's JSON.parse and JSON.stringify of the same text, and whether it writes it back alike.
void measureNode(Fixture& fixture, const std::string& text) {
    const auto input = fixture.folder / "entries.json";
    const auto script = fixture.folder / "reference.cjs";
    const auto output = fixture.folder / "reference.txt";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before node is started to read it.
    std::ofstream(input, std::ios::binary) << text;
    // The script takes its two paths from the end of the argument list, input first. It times nine
    // runs of each call, takes the fifth of the sorted times, and writes three numbers separated
    // by spaces, in the order they are read back below.
    std::ofstream(script) << R"JS(
const fs = require("fs");
const [input, output] = process.argv.slice(-2);
const text = fs.readFileSync(input, "utf8");
const median = (run) => {
  const times = [];
  for (let i = 0; i < 9; i++) { const start = process.hrtime.bigint(); run(); times.push(Number(process.hrtime.bigint() - start) / 1e6); }
  return times.sort((a, b) => a - b)[4];
};
let list, written;
const parse = median(() => { list = JSON.parse(text); });
const stringify = median(() => { written = JSON.stringify(list); });
fs.writeFileSync(output, `${parse} ${stringify} ${written === text ? 1 : 0}`);
)JS";
    const auto command = "node " + script.string() + " " + input.string() + " " + output.string();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "node failed: %s\n", command.c_str());
        std::exit(1);
    }
    // Stays 0 if the output cannot be read in full, so a missing answer counts as a different
    // text.
    int same = 0;
    std::ifstream(output) >> fixture.nodeParseMs >> fixture.nodeStringifyMs >> same;
    fixture.nodeWritesTheSameText = same == 1;
}

// The first call does all the work, filling the store and running node; later calls return the
// same object. The process id in the folder name keeps simultaneous runs apart.
Fixture& fixture() {
    static Fixture instance = [] {
        Fixture f;
        f.folder = std::filesystem::temp_directory_path() / ("store_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(f.folder);
        makeLists(f);
        auto store = SqliteStore::open(f.folder / "store.sqlite");
        if (!store || !(*store)->setList(kProjectsKey, f.projects) || !(*store)->setList(kEntriesKey, f.entries)) {
            std::fprintf(stderr, "cannot fill the store\n");
            std::exit(1);
        }
        // Node gets the text of the very list that was stored, so both sides work on the same
        // entries.
        const auto text = listText(f.entries);
        f.textBytes = text.size();
        measureNode(f, text);
        return f;
    }();
    return instance;
}

// A ratio above 1 means the store is faster than node: 50 ms against a reference of 100 ms gives
// 2. There must be at least one sample, since the median indexes into the list.
void report(benchmark::State& state, const std::vector<double>& samples, double referenceMs) {
    const double ms = median(samples);
    state.counters["median_ms"] = ms;
    state.counters["reference_ms"] = referenceMs;
    state.counters["reference_over_ours"] = referenceMs / ms;
}

// Each iteration opens the file anew, so the time covers opening as well as reading both lists.
// The reference is the parsing of the entries alone.
void loadBothListsAtStart(benchmark::State& state) {
    auto& f = fixture();
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto store = SqliteStore::open(f.folder / "store.sqlite");
        auto projects = (*store)->getList(kProjectsKey);
        auto entries = (*store)->getList(kEntriesKey);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        // Checked after the clock has stopped. A result can fail in two ways, by an error or by
        // holding no list, hence the two tests before the size is compared.
        if (!entries || !*entries || (*entries)->size() != kEntries || !projects || !*projects) {
            state.SkipWithError("the lists did not load");
            return;
        }
        samples.push_back(milliseconds(elapsed));
        // Manual time is given in seconds, hence the division.
        state.SetIterationTime(milliseconds(elapsed) / 1000);
    }
    report(state, samples, f.nodeParseMs);
}

// Saving five cells as the week calendar does: the entries in those cells go, five new ones are appended.
void persistFiveCellChange(benchmark::State& state) {
    auto& f = fixture();
    auto store = std::move(*SqliteStore::open(f.folder / "store.sqlite"));
    RecordList list = *store->getList(kEntriesKey).value();
    // The fixed seed makes every run change the same sequence of cells.
    std::mt19937 random(1);
    std::int64_t now = 1704700800000;
    std::vector<double> samples;
    for (auto _ : state) {
        // Picks a day's block of 40 and an offset of at most 34, so in the list as first filled
        // the five slots stay within the day. The highest index is 2,499 * 40 + 34 = 99,994, which
        // remains valid because the list never gets shorter: at most five entries go and five
        // come.
        const std::size_t first = (random() % (kEntries / 40)) * 40 + random() % 35;
        const Record& cell = *list[first];
        const auto projectId = cell.json()["projectId"].get<std::string>();
        const auto day = cell.json()["day"].get<std::string>();
        const int slot = cell.json()["timeSlot"].get<int>();
        RecordList next;
        next.reserve(list.size() + 5);
        for (const auto& entry : list) {
            const auto& e = entry->json();
            const int s = e["timeSlot"].get<int>();
            // Only the chosen project's entries go. At offset 6 of a day, two of the five slots
            // belong to that run and three to the next project's, so two entries leave, five
            // arrive and the list grows by three.
            if (e["day"] == day && e["projectId"] == projectId && s >= slot && s < slot + 5) continue;
            next.push_back(entry);
        }
        // Later than any moment used in the fixture and a minute further each round, so the new
        // ids never repeat one already in the list.
        now += 60'000;
        for (int k = 0; k < 5; ++k) next.push_back(timeEntry(now, k, projectId, day, slot + k, "Client meeting"));

        // Only the store call is timed; building the changed list above is left out.
        const auto start = std::chrono::steady_clock::now();
        const auto stored = store->setList(kEntriesKey, next);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (!stored) {
            state.SkipWithError(stored.error().c_str());
            return;
        }
        // The next round must start from what the store now holds, so that each call stores one
        // change of five cells and not several at once.
        list = std::move(next);
        samples.push_back(milliseconds(elapsed));
        state.SetIterationTime(milliseconds(elapsed) / 1000);
    }
    report(state, samples, f.nodeStringifyMs);
}

// Registered first, and so run first by default: the other benchmark changes the stored entries,
// after which the load check for exactly kEntries could fail.
BENCHMARK(loadBothListsAtStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(persistFiveCellChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
}  // namespace brindle

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Built here so that filling the store and timing node are finished before a benchmark starts.
    auto& f = brindle::fixture();
    std::printf("%zu time entries, %.1f MB of JSON; node writes the same text: %s\n", brindle::kEntries,
                static_cast<double>(f.textBytes) / 1e6, f.nodeWritesTheSameText ? "yes" : "NO");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(f.folder);
}
