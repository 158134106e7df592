// Syncing a store of 100,000 time entries to the backup file: reading the snapshot, building the file
// text, writing it, and the longest time the main thread is held during a whole sync, alone and with the
// day's first snapshot written alongside. The reference, measured in the same run, is the same sync done
// wholly on the main thread.

#include "bench/timing.hpp"
#include "core/backup_file.hpp"
#include "core/backup_sync.hpp"
#include "core/snapshots.hpp"
#include "core/sqlite_store.hpp"
#include "core/testing/fakes.hpp"
#include "shell/file_service.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace brindle {
namespace {

using bench::median;
using bench::milliseconds;
using bench::percentile95;

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The fixture stores this many entries and main prints the figure. Ids come in groups of eight, so
// 100,000 entries span 12,500 distinct minutes.
constexpr std::size_t kEntries = 100'000;

// One filled store and its file service, shared by all the benchmarks. Member order matters:
// backup is derived from folder, and files is built from the object scope points to, so it is
// declared after scope and destroyed before it. The process id in the folder name keeps two
// simultaneous runs apart.
struct Fixture {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("backup_bench_" + std::to_string(::getpid()));
    std::filesystem::path backup = folder / "backup.json";
    std::unique_ptr<SqliteStore> store;
    std::unique_ptr<PathScope> scope;
    std::unique_ptr<FileService> files;
    std::size_t textBytes = 0;
    double wholeSyncOnMainMs = 0;  // the reference
};

// The whole sync as one piece of main-thread work: read every key, build the text, write it.
double syncOnTheMainThread(Fixture& f) {
    const auto start = Clock::now();
    // The qualified name picks the base class's reader even though the store is a SqliteStore;
    // readSnapshot below calls the store's own. The first call makes the reader and the second
    // runs it.
    auto entries = f.store->KeyValueStore::snapshotReader()();
    const auto text = backupFileText(backupSnapshot(std::move(*entries)));
    const auto written = f.files->writeTextFile(f.backup.string(), text);
    // Taken before the size is noted, so only reading, building and writing count.
    const auto elapsed = milliseconds(Clock::now() - start);
    f.textBytes = text.size();
    // A failed write gives -1, which no elapsed time can be.
    return written ? elapsed : -1;
}

Fixture& fixture() {
    // A function-local static, so the store is filled and the reference measured on the first call
    // only; later calls return the same object.
    static Fixture f = [] {
        Fixture made;
        // Clears what an earlier process with the same id may have left, so the store starts
        // empty.
        std::filesystem::remove_all(made.folder);
        std::filesystem::create_directories(made.folder);
        made.store = std::move(*SqliteStore::open(made.folder / "store.sqlite"));
        RecordList projects;
        for (int p = 0; p < 10; ++p) {
            // The quotes in the name give the JSON writer something to escape.
            projects.push_back(makeRecord(Json{{"id", std::to_string(1704700800000 + p)},
                                               {"name", "Project \"" + std::to_string(p) + "\""},
                                               {"color", "blue"},
                                               {"rate", 85 + p}}));
        }
        RecordList entries;
        for (std::size_t i = 0; i < kEntries; ++i) {
            // Eight entries share each minute and the suffix keeps their ids distinct: i = 17
            // gives 1546819320000-1, project 1704700800002 and slot 49. The project number runs
            // from 0 to 9, so each entry refers to a project made above.
            entries.push_back(
                makeRecord(Json{{"id", std::to_string(1546819200000 + (i / 8) * 60'000) + "-" + std::to_string(i % 8)},
                                {"projectId", std::to_string(1704700800000 + (i / 8) % 10)},
                                {"day", "2024-01-08"},
                                {"timeSlot", 32 + i % 40},
                                {"description", "Implementing the invoice export for the portal"}}));
        }
        (void)made.store->setList("timeTracker_projects", projects);
        (void)made.store->setList("timeTracker_timeEntries", entries);
        (void)made.store->set("disclaimer", "true");
        (void)made.store->set("_brindle_backup_file_path", made.backup.string());
        made.scope =
            std::make_unique<PathScope>(ScopeFolders{.home = made.folder.string(), .documents = {}, .downloads = {}});
        made.files = std::make_unique<FileService>(*made.scope);
        // The median of five runs keeps one slow flush or a cold first run from setting the
        // reference.
        std::vector<double> samples;
        for (int i = 0; i < 5; ++i) samples.push_back(syncOnTheMainThread(made));
        made.wholeSyncOnMainMs = median(samples);
        return made;
    }();
    return f;
}

// The ratio is above 1 when the measured step is shorter than the whole sync on the main thread: a
// reference of 500 ms against a median of 50 ms gives 10.
void report(benchmark::State& state, const std::vector<double>& samples) {
    const double ms = median(samples);
    state.counters["median_ms"] = ms;
    state.counters["reference_ms"] = fixture().wholeSyncOnMainMs;
    state.counters["reference_over_ours"] = fixture().wholeSyncOnMainMs / ms;
}

// Times each step by hand and keeps every sample, because report needs the median and not just the
// library's average. Storing the sample falls outside the timed span.
template <typename Step>
void measure(benchmark::State& state, Step step) {
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = Clock::now();
        step();
        const auto elapsed = Clock::now() - start;
        samples.push_back(milliseconds(elapsed));
        // The library expects seconds, so 250 ms is passed as 0.25.
        state.SetIterationTime(milliseconds(elapsed) / 1000);
    }
    report(state, samples);
}

void readSnapshot(benchmark::State& state) {
    auto& f = fixture();
    // The result is a temporary that dies inside the step, so freeing the snapshot is part of the
    // measured time.
    measure(state, [&] { benchmark::DoNotOptimize(f.store->snapshotReader()()); });
}

void buildFileText(benchmark::State& state) {
    auto& f = fixture();
    // Read once, outside the timing. It is const and passed without a move, so every iteration
    // builds from the same entries.
    const auto entries = *f.store->snapshotReader()();
    measure(state, [&] { benchmark::DoNotOptimize(backupFileText(backupSnapshot(entries))); });
}

void writeFile(benchmark::State& state) {
    auto& f = fixture();
    // Built before the loop, so that only the write is timed; each iteration replaces the same
    // file.
    const auto text = backupFileText(backupSnapshot(*f.store->snapshotReader()()));
    measure(state, [&] {
        if (!f.files->writeTextFile(f.backup.string(), text)) state.SkipWithError("the write failed");
    });
}

// Work on a thread of its own; continuations wait in a queue that the benchmark's "main loop" runs.
class QueuedBackground final : public Background {
public:
    // The workers use the mutex and the queue through this object, so they must end before those
    // members go. Destroying a thread that is still joinable would also terminate the process.
    ~QueuedBackground() override {
        for (auto& worker : workers_) worker.join();
    }
    void run(std::function<void()> work, std::function<void()> done) override {
        // Each call starts a new thread, and done is queued only once work has returned. The list
        // of workers is not under the mutex, so run must not be called from two threads at once.
        workers_.emplace_back([this, work = std::move(work), done = std::move(done)]() mutable {
            work();
            const std::lock_guard lock(mutex_);
            posted_.push_back(std::move(done));
            ready_.notify_one();
        });
    }
    // Blocks until a continuation is there, and forever if none is coming, so callers ask only
    // while they still expect an end. The task is returned rather than run here, so it executes
    // with the mutex released.
    std::function<void()> next() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !posted_.empty(); });
        auto task = std::move(posted_.front());
        posted_.pop_front();
        return task;
    }

private:
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> posted_;
};

// The longest single stretch of main-thread work in one whole sync: the call, the timer firing, and each
// continuation posted back from the worker.
void mainThreadLongestBlock(benchmark::State& state) {
    auto& f = fixture();
    std::vector<double> samples;
    for (auto _ : state) {
        testing::RecordingConsole console;
        testing::ScriptedDialogs dialogs;
        testing::ManualTimer timer;
        QueuedBackground background;
        BackupLocation location(*f.store, console);
        BackupSync sync(*f.store, location, dialogs, *f.files, timer, background, console);
        // Neither atomic nor locked, so the callback that sets it has to run on this thread,
        // inside one of the timed pieces.
        bool ended = false;
        sync.onSyncEnded = [&] { ended = true; };

        double longest = 0;
        const auto timed = [&](const std::function<void()>& piece) {
            // In the loop below, background.next() has already returned when this clock starts, so
            // waiting for the worker is not counted as blocking.
            const auto start = Clock::now();
            piece();
            longest = std::max(longest, milliseconds(Clock::now() - start));
        };
        // Unlike longest, this span includes the waits for the worker.
        const auto whole = Clock::now();
        timed([&] { sync.syncLocalStorageToFile(0ms); });
        timed([&] { timer.advance(0ms); });
        while (!ended) timed(background.next());
        const auto wholeMs = milliseconds(Clock::now() - whole);
        // An ended sync is not necessarily a written file, so the last console line is checked. On
        // a mismatch the return comes before the sample is stored.
        if (console.texts().back() != "✅ localStorage synced to " + f.backup.string()) {
            state.SkipWithError("the sync did not write the file");
            return;
        }
        samples.push_back(longest);
        // Overwritten in each iteration, so the report shows the last one's value.
        state.counters["whole_sync_ms"] = wholeMs;
        state.SetIterationTime(longest / 1000);
    }
    report(state, samples);
}

// The same, with the change the day's first: the snapshot is read, built and written on a worker of its
// own beside the backup, into a folder emptied before each run.
void mainThreadLongestBlockWithDailySnapshot(benchmark::State& state) {
    auto& f = fixture();
    const auto snapshotFolder = f.folder / "snapshots";
    const DataFolder data(f.folder);
    std::vector<double> samples;
    for (auto _ : state) {
        // Without this, a file from the previous iteration would satisfy the existence check at
        // the end.
        std::filesystem::remove_all(snapshotFolder);
        testing::RecordingConsole console;
        testing::ScriptedDialogs dialogs;
        testing::ManualTimer timer;
        testing::FakeClock clock;
        QueuedBackground background;
        BackupLocation location(*f.store, console);
        DiskSnapshotFolder folder(data);
        BackupSync sync(*f.store, location, dialogs, *f.files, timer, background, console);
        DailySnapshots daily(sync, *f.store, folder, clock, background, console);
        // The backup and the snapshot end separately and in either order, so the loop counts to
        // two instead of watching one flag.
        int ended = 0;
        sync.onSyncEnded = [&] { ++ended; };
        daily.onSnapshotEnded = [&] { ++ended; };

        double longest = 0;
        const auto timed = [&](const std::function<void()>& piece) {
            const auto start = Clock::now();
            piece();
            longest = std::max(longest, milliseconds(Clock::now() - start));
        };
        timed([&] { daily.syncLocalStorageToFile(); });
        // No delay was passed to the call above, so the timer is moved on by the sync's own delay.
        timed([&] { timer.advance(BackupSync::kDelay); });
        while (ended < 2) timed(background.next());
        // The expected name uses the same fake clock that was handed to the daily snapshots, so
        // the real date plays no part.
        if (!std::filesystem::exists(snapshotFolder / dailySnapshotName(localDate(clock.nowMs())))) {
            state.SkipWithError("the snapshot was not written");
            return;
        }
        samples.push_back(longest);
        state.SetIterationTime(longest / 1000);
    }
    report(state, samples);
    state.counters["p95_ms"] = percentile95(samples);
}

// Manual time makes the library use the durations set in the loops, and the fixed count settles
// how many samples each median has.
BENCHMARK(readSnapshot)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(buildFileText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(writeFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(mainThreadLongestBlock)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(mainThreadLongestBlockWithDailySnapshot)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace brindle

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Filling the store here keeps that work out of the first benchmark and has the reference
    // ready for the line printed next.
    auto& f = brindle::fixture();
    std::printf("%zu time entries, %.1f MB of backup text; the whole sync on the main thread takes %.1f ms\n",
                brindle::kEntries, static_cast<double>(f.textBytes) / 1e6, f.wholeSyncOnMainMs);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The static fixture still has its store open; POSIX allows open files to be unlinked.
    std::filesystem::remove_all(f.folder);
}
