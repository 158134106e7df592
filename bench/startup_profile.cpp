// Where the core's share of the start goes, call by call as the page makes them, on the store the start-up
// benchmark filled (startup_fill): opening the store file, `app.load` (the store read: every row of both
// lists read and parsed, and the entry index built with it, here on the calling thread), `app.firstDisplayed`,
// and the first `tracker.open` (the first week's view); a second `tracker.open` is the week view alone; then
// the main thread's share of the backup that the first display schedules (its reader made). Each round
// starts afresh from the file in a process of its own, as a launch does.
// The heap each step leaves allocated is measured in the first round: where the memory of a large
// store goes.
// usage: startup_profile [ROUNDS]
#include "bench/core_calls.hpp"
#include "bench/timing.hpp"
#include "core/app_methods.hpp"
#include "core/app_model.hpp"
#include "core/json_text.hpp"
#include "core/methods.hpp"
#include "core/sqlite_store.hpp"
#include "core/testing/fakes.hpp"
#include "shell/identity.hpp"
#include "tracking/tracker.hpp"
#include "tracking/tracker_methods.hpp"

#include <glib.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace brindle {
namespace {

using Clocked = std::chrono::steady_clock;

class StillClock final : public Clock {
public:
    [[nodiscard]] std::int64_t nowMs() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

// One call, timed as the page waits for it.
double timedCall(const MethodTable& methods, std::string_view name) {
    const auto start = Clocked::now();
    bench::callAsChannel(methods, name, "{}");
    return bench::milliseconds(Clocked::now() - start);
}

double heapMb() {
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
}

// One round, from opening the store file: each figure as "f <step>\t<ms>", and with `measureHeap` the heap
// after each step as "h <step>\t<MB>", one a line.
int runRound(const std::filesystem::path& file, bool measureHeap, std::FILE* out) {
    const auto figure = [out](const char* what, double ms) { std::fprintf(out, "f %s\t%f\n", what, ms); };
    const auto heapStep = [&](const char* what) {
        if (measureHeap) std::fprintf(out, "h %s\t%f\n", what, heapMb());
    };
    heapStep("before");
    auto start = Clocked::now();
    auto opened = SqliteStore::open(file);
    if (!opened) {
        std::fprintf(stderr, "cannot open %s: %s\n", file.c_str(), opened.error().c_str());
        return 1;
    }
    figure("1 open the store file", bench::milliseconds(Clocked::now() - start));
    auto& store = **opened;
    bench::NoBackup backup;
    bench::QuietConsole console;
    StillClock clock;
    bench::SameThread background;
    AppModel model(store, backup, background, console);
    testing::ScriptedDialogs dialogs;
    TimeTracker tracker(model, store, clock, console, dialogs);
    MethodTable methods;
    addAppMethods(methods, model);
    addTrackerMethods(methods, tracker);
    heapStep("store file open");
    figure("2 app.load (the store read and the entry index)", timedCall(methods, "app.load"));
    heapStep("app.load");
    figure("3 tracker.open, first (week view)", timedCall(methods, "tracker.open"));
    heapStep("tracker.open");
    figure("4 tracker.open, again (week view alone)", timedCall(methods, "tracker.open"));
    figure("5 app.firstDisplayed", timedCall(methods, "app.firstDisplayed"));
    heapStep("app.firstDisplayed");
    start = Clocked::now();
    const auto backupRead = store.backupReader();
    figure("6 backup after start: its reader made", bench::milliseconds(Clocked::now() - start));
    return 0;
}

}  // namespace
}  // namespace brindle

int main(int argc, char** argv) {
    using namespace brindle;
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
    const auto file = std::filesystem::path(g_get_user_data_dir()) / identity::identifier / "store.sqlite";
    std::map<std::string, std::vector<double>> figures;
    std::vector<std::pair<std::string, double>> heap;
    for (int round = 0; round < rounds; ++round) {
        // Each round in a process of its own: a launch reads into a fresh heap, and a heap left warm by an
        // earlier round would make the read look several times cheaper than a launch finds it.
        int pipe[2];
        if (::pipe(pipe) != 0) return 1;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipe[0]);
            std::FILE* out = ::fdopen(pipe[1], "w");
            const int status = runRound(file, round == 0, out);
            std::fclose(out);
            std::_Exit(status);
        }
        ::close(pipe[1]);
        std::FILE* in = ::fdopen(pipe[0], "r");
        char kind = 0;
        char what[128];
        double value = 0;
        while (std::fscanf(in, " %c %127[^\t]\t%lf", &kind, what, &value) == 3) {
            if (kind == 'f') figures[what].push_back(value);
            if (kind == 'h') heap.emplace_back(what, value);
        }
        std::fclose(in);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    }
    std::printf("core's share of the start, %d rounds, ms (median, p95)\n", rounds);
    for (const auto& [what, samples] : figures) {
        std::printf("  %-46s %8.2f %8.2f\n", what.c_str(), bench::median(samples), bench::percentile95(samples));
    }
    std::printf("  heap in use after each step of the first round, MB (growth):");
    for (std::size_t i = 1; i < heap.size(); ++i) {
        std::printf(" %s %.1f (+%.1f);", heap[i].first.c_str(), heap[i].second, heap[i].second - heap[i - 1].second);
    }
    std::printf("\n");
}
