// Texts stored far beyond what anyone types, as a restored file can bring them: the core's share of the
// start (`app.load`, then `tracker.open`) and of the Invoice History tab (`invoice.open`, then
// `invoice.history`), each against the same store with ordinary texts in their place, in the same run.
//   names:  100 projects named with 99,999 characters each, 2,000 entries
//   number: 100 invoices, one numbered with 10,000,000 characters
// Each figure is a round from a fresh model over the filled store, calls made as the channel makes them
// (parameters read from text, the reply written as text); the reply's size is what the page then parses and
// lays out, which this does not time.
// usage: oversized_texts_bench [ROUNDS]

#include "bench/core_calls.hpp"
#include "bench/oversized_store.hpp"
#include "bench/timing.hpp"
#include "core/app_methods.hpp"
#include "core/app_model.hpp"
#include "core/records.hpp"
#include "core/testing/fakes.hpp"
#include "core/testing/memory_store.hpp"
#include "invoicing/invoice_manager.hpp"
#include "invoicing/invoice_methods.hpp"
#include "invoicing/logo_store.hpp"
#include "tracking/tracker.hpp"
#include "tracking/tracker_methods.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace brindle {
namespace {

using Clocked = std::chrono::steady_clock;

constexpr std::int64_t kNow = 1'736'157'600'000;  // 2025-01-06T10:00Z

// The store as the application keeps it, the entries in the week of kNow.
testing::MemoryStore filledStore(bench::OversizedTexts texts) {
    const auto lists = bench::oversizedLists(texts, [](int k) { return "2025-01-0" + std::to_string(6 + k); });
    testing::MemoryStore store;
    store.set(keys::projects, toJsonText(lists.projects));
    store.set(keys::timeEntries, toJsonText(lists.timeEntries));
    store.set(keys::invoices, toJsonText(lists.invoices));
    store.set(keys::selectedProject, lists.selectedProject);
    return store;
}

struct Round {
    double startMs = 0;
    double historyMs = 0;
    std::size_t startBytes = 0;
    std::size_t historyBytes = 0;
};

Round measure(const testing::MemoryStore& filled) {
    testing::MemoryStore store = filled;
    bench::NoBackup backup;
    bench::QuietConsole console;
    bench::StepClock clock(kNow);
    bench::SameThread background;
    testing::ScriptedDialogs dialogs;
    testing::MemoryFiles files;
    AppModel model(store, backup, background, console);
    TimeTracker tracker(model, store, clock, console, dialogs);
    LogoStore logos(store, dialogs, files, background, console);
    InvoicePdfWriter writer(logos, dialogs, files, background, console, clock);
    InvoiceManager manager(model, store, backup, writer, dialogs, clock, console);
    MethodTable methods;
    addAppMethods(methods, model);
    addTrackerMethods(methods, tracker);
    addInvoiceMethods(methods, manager);

    Round round;
    auto start = Clocked::now();
    round.startBytes += bench::callAsChannel(methods, "app.load", "{}").size();
    round.startBytes += bench::callAsChannel(methods, "tracker.open", "{}").size();
    round.startMs = bench::milliseconds(Clocked::now() - start);
    start = Clocked::now();
    round.historyBytes += bench::callAsChannel(methods, "invoice.open", "{}").size();
    round.historyBytes += bench::callAsChannel(methods, "invoice.history", "{}").size();
    round.historyMs = bench::milliseconds(Clocked::now() - start);
    return round;
}

struct Figures {
    std::vector<double> start;
    std::vector<double> history;
    std::size_t startBytes = 0;
    std::size_t historyBytes = 0;
};

void add(Figures& figures, const Round& round) {
    figures.start.push_back(round.startMs);
    figures.history.push_back(round.historyMs);
    figures.startBytes = round.startBytes;
    figures.historyBytes = round.historyBytes;
}

void report(const char* what, const Figures& oversized, const Figures& reference) {
    const auto line = [](const char* step, const std::vector<double>& samples, const std::vector<double>& base,
                         std::size_t bytes, std::size_t baseBytes) {
        const double ratio = bench::median(samples) / bench::median(base);
        std::printf(
            "  %-8s median %8.2f ms (p95 %8.2f), reference %8.2f ms (p95 %8.2f): %5.2fx; reply %zu bytes, "
            "reference %zu\n",
            step, bench::median(samples), bench::percentile95(samples), bench::median(base), bench::percentile95(base),
            ratio, bytes, baseBytes);
    };
    std::printf("%s\n", what);
    line("start", oversized.start, reference.start, oversized.startBytes, reference.startBytes);
    line("history", oversized.history, reference.history, oversized.historyBytes, reference.historyBytes);
}

}  // namespace
}  // namespace brindle

int main(int argc, char** argv) {
    using namespace brindle;
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    testing::ScopedTimeZone zone{"Europe/London"};
    const auto reference = filledStore(bench::OversizedTexts::None);
    const auto longNames = filledStore(bench::OversizedTexts::Names);
    const auto longNumber = filledStore(bench::OversizedTexts::Number);

    Figures ofReference;
    Figures ofNames;
    Figures ofNumber;
    // Interleaved, so a busy moment of the machine falls on all three alike.
    for (int round = 0; round < rounds; ++round) {
        add(ofReference, measure(reference));
        add(ofNames, measure(longNames));
        add(ofNumber, measure(longNumber));
    }
    std::printf("core's share of the start and of the history tab, %d rounds\n", rounds);
    report("100 project names of 99,999 characters", ofNames, ofReference);
    report("one invoice number of 10,000,000 characters", ofNumber, ofReference);
}
