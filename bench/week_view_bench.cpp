// The week calendar over ten years of time entries: building one week's view from the day index,
// and the same view sent as JSON, against the least any view that walks the list must do (one pass
// over every entry held as plain structs, measured in the same run). Also what keeping the index costs:
// afresh, and after a save.

#include "bench/timing.hpp"
#include "core/records.hpp"
#include "tracking/week_view.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace brindle {
namespace {

using bench::median;
using bench::milliseconds;
using bench::percentile95;

constexpr std::size_t kEntries = 100'000;
constexpr int kProjects = 5;
constexpr int kDays = 3653;  // ten years

// An entry as a list walker would hold it at best: its fields already read, no JSON in the way.
struct PlainEntry {
    std::string projectId;
    std::string day;
    int slot = 0;
};

struct Fixture {
    RecordList projects;
    std::vector<std::int64_t> weeks;  // a Monday of each week of the ten years
    EntryIndex index;
    std::vector<PlainEntry> plain;  // the same entries
    double referenceMs = 0;
};

std::string projectId(int project) {
    return std::to_string(1704700800000 + project * 7919);
}

// A freelancer's ten years: about 27 quarter-hours a day, the projects taking turns in runs of eight.
Fixture makeFixture() {
    Fixture f;
    for (int p = 0; p < kProjects; ++p) {
        f.projects.push_back(makeRecord(Json{{"id", projectId(p)},
                                             {"name", "Project " + std::to_string(p)},
                                             {"color", "teal"},
                                             {"defaultWorkDescription", "Software development work"}}));
    }
    const std::int64_t first = startOfWeek(1420070400000);  // the week of 1 January 2015
    RecordList entries;
    entries.reserve(kEntries);
    for (std::size_t i = 0; i < kEntries; ++i) {
        const auto dayIndex = static_cast<int>(i * kDays / kEntries);
        const auto within = static_cast<int>(i - static_cast<std::size_t>(dayIndex) * kEntries / kDays);
        const std::string day = dayText(localDate(first + std::int64_t{dayIndex} * 86'400'000 + 43'200'000));
        Json entry = {{"id", std::to_string(1420070400000 + static_cast<std::int64_t>(i / 8) * 60'000) + "-" +
                                 std::to_string(i % 8)},
                      {"projectId", projectId(static_cast<int>(i / 8) % kProjects)},
                      {"day", day},
                      {"timeSlot", 32 + within % 60}};
        if (i % 3 != 0) entry["description"] = "Implementing the invoice export for the portal";
        entries.push_back(makeRecord(std::move(entry)));
    }
    for (std::int64_t week = first; localDate(week) < localDate(first + std::int64_t{kDays} * 86'400'000);
         week = navigateWeek(week, WeekStep::Next)) {
        f.weeks.push_back(week);
    }
    for (const auto& entry : entries) {
        const TimeEntryRecord fields(*entry);
        f.plain.push_back({std::string(fields.projectId()), std::string(fields.day()), fields.timeSlot().value_or(0)});
    }
    f.index.sync(entries);
    return f;
}

Fixture& fixture() {
    static Fixture instance = makeFixture();
    return instance;
}

// Runs `work` on random weeks and records each run's time.
template <typename Work>
std::vector<double> sample(benchmark::State& state, Work work) {
    auto& f = fixture();
    std::mt19937 random(7);
    std::vector<double> samples;
    for (auto _ : state) {
        const std::int64_t week = f.weeks[random() % f.weeks.size()];
        const std::string selected = projectId(static_cast<int>(random() % kProjects));
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(work(week, selected));
        const auto elapsed = std::chrono::steady_clock::now() - start;
        samples.push_back(milliseconds(elapsed));
        state.SetIterationTime(milliseconds(elapsed) / 1000);
    }
    return samples;
}

void report(benchmark::State& state, const std::vector<double>& samples) {
    const double ms = median(samples);
    state.counters["median_ms"] = ms;
    state.counters["p95_ms"] = percentile95(samples);
    state.counters["reference_ms"] = fixture().referenceMs;
    state.counters["reference_over_ours"] = fixture().referenceMs / ms;
}

// The reference: one pass over all entries, as plain structs, that picks the selected project's entries
// of the week.
void onePassOverAllEntries(benchmark::State& state) {
    auto& f = fixture();
    const auto samples = sample(state, [&](std::int64_t week, const std::string& selected) {
        const auto dates = weekDates(week);
        const std::string monday = dayText(dates.front());
        const std::string sunday = dayText(dates.back());
        std::size_t found = 0;
        for (const auto& entry : f.plain) {
            found += entry.day >= monday && entry.day <= sunday && entry.projectId == selected;
        }
        return found;
    });
    f.referenceMs = median(samples);
    state.counters["median_ms"] = f.referenceMs;
    state.counters["p95_ms"] = percentile95(samples);
}

void weekViewFromTheIndex(benchmark::State& state) {
    auto& f = fixture();
    const auto samples = sample(state, [&](std::int64_t week, const std::string& selected) {
        return buildWeekView(week, f.projects, f.index, selected).filled.size();
    });
    report(state, samples);
}

// What one channel call for a week costs before the reply leaves: the view and its JSON text.
void weekViewAsJsonText(benchmark::State& state) {
    auto& f = fixture();
    const auto samples = sample(state, [&](std::int64_t week, const std::string& selected) {
        return toJson(buildWeekView(week, f.projects, f.index, selected)).dump().size();
    });
    report(state, samples);
}

// Indexing a whole list afresh, as after a restore.
void indexTheWholeList(benchmark::State& state) {
    auto& f = fixture();
    const auto samples = sample(state, [&](std::int64_t, const std::string&) {
        EntryIndex index;
        index.sync(f.index.entries());
        return index.countOf(projectId(0));
    });
    report(state, samples);
}

// Following a save of five cells: five entries leave the list and five new ones are appended.
void syncAfterSavingFiveCells(benchmark::State& state) {
    auto& f = fixture();
    EntryIndex index;
    index.sync(f.index.entries());
    std::mt19937 random(3);
    std::int64_t savedAt = 1704700800000;
    std::vector<double> samples;
    for (auto _ : state) {
        const RecordList& current = index.entries();
        const std::size_t first = random() % (current.size() - 5);
        RecordList next(current.begin(), current.begin() + static_cast<std::ptrdiff_t>(first));
        next.insert(next.end(), current.begin() + static_cast<std::ptrdiff_t>(first + 5), current.end());
        savedAt += 60'000;
        for (int k = 0; k < 5; ++k) {
            next.push_back(makeRecord(Json{{"id", std::to_string(savedAt) + "-" + std::to_string(k)},
                                           {"projectId", projectId(k)},
                                           {"day", "2020-06-0" + std::to_string(k + 1)},
                                           {"timeSlot", 36 + k}}));
        }
        const auto start = std::chrono::steady_clock::now();
        index.sync(next);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        samples.push_back(milliseconds(elapsed));
        state.SetIterationTime(milliseconds(elapsed) / 1000);
    }
    report(state, samples);
}

BENCHMARK(onePassOverAllEntries)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(weekViewFromTheIndex)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2000);
BENCHMARK(weekViewAsJsonText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2000);
BENCHMARK(indexTheWholeList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(syncAfterSavingFiveCells)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
}  // namespace brindle

int main(int argc, char** argv) {
    ::setenv("TZ", "Europe/London", 1);
    ::tzset();
    benchmark::Initialize(&argc, argv);
    const auto& f = brindle::fixture();
    std::printf("%zu time entries of %d projects over %zu weeks\n", f.index.entries().size(), brindle::kProjects,
                f.weeks.size());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
