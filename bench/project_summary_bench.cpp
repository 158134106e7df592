// The project summary window's calls as the page makes them, from the parameters' JSON text to the reply's text,
// for projects of 100, 20,000 and 100,000 entries in one list of 120,200: the first reply built afresh (the call
// before was for another project), the same again with the summary kept, and a range of 100 rows from the middle.
// The reference, measured in the same run, is the reply that carries every row, each formatted: what the window
// got before it asked for its rows by range.

#include "bench/core_calls.hpp"
#include "bench/timing.hpp"
#include "core/app_model.hpp"
#include "core/json_text.hpp"
#include "core/methods.hpp"
#include "core/records.hpp"
#include "core/testing/fakes.hpp"
#include "core/testing/memory_store.hpp"
#include "tracking/project_summary.hpp"
#include "tracking/tracker.hpp"
#include "tracking/tracker_methods.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace brindle {
namespace {

using bench::median;
using bench::milliseconds;
using bench::percentile95;
using Clocked = std::chrono::steady_clock;

constexpr int kRounds = 31;
constexpr int kQuartersPerDay = 28;  // from 08:00

struct Project {
    const char* id;
    std::size_t entries;
};
// "other" is asked for between two cold calls, so the summary kept is never the one asked for.
constexpr Project kProjects[] = {{"small", 100}, {"mid", 20'000}, {"big", 100'000}, {"other", 100}};

std::string dayBack(int days) {
    using namespace std::chrono;
    const year_month_day date{sys_days{2024y / December / 31} - std::chrono::days{days}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

// Back from 2024-12-31, the description changing every six quarter-hours as a day of several tasks does; a paid
// invoice for each month of the last year but one, and a sent one for the month before.
void fill(KeyValueStore& store) {
    RecordList projects;
    RecordList entries;
    RecordList invoices;
    for (const Project& project : kProjects) {
        projects.push_back(makeRecord(Json{{"id", project.id},
                                           {"name", std::string("Project ") + project.id},
                                           {"color", "blue"},
                                           {"rate", 85},
                                           {"deposit", 500}}));
        for (std::size_t i = 0; i < project.entries; ++i) {
            const int quarter = static_cast<int>(i % kQuartersPerDay);
            Json entry = {{"id", std::string(project.id) + "-" + std::to_string(i)},
                          {"projectId", project.id},
                          {"day", dayBack(static_cast<int>(i / kQuartersPerDay))},
                          {"timeSlot", 32 + quarter}};
            entry["description"] = quarter / 6 % 2 == 0 ? "Implementing the invoice export" : "Design review";
            entries.push_back(makeRecord(std::move(entry)));
        }
        for (int month = 1; month <= 12; ++month) {
            char start[16];
            char end[16];
            std::snprintf(start, sizeof start, "2023-%02d-01", month);
            std::snprintf(end, sizeof end, "2023-%02d-28", month);
            invoices.push_back(makeRecord(Json{{"projectId", project.id},
                                               {"periodStart", start},
                                               {"periodEnd", end},
                                               {"status", month == 12 ? "sent" : "paid"}}));
        }
    }
    if (!store.setList(keys::projects, projects) || !store.setList(keys::timeEntries, entries) ||
        !store.setList(keys::invoices, invoices)) {
        std::fprintf(stderr, "cannot fill the store\n");
        std::exit(1);
    }
}

// One call, timed as the page waits for it.
double timedCall(const MethodTable& methods, std::string_view name, const std::string& params, std::size_t* bytes) {
    const auto start = Clocked::now();
    const std::string reply = bench::callAsChannel(methods, name, params);
    const auto elapsed = Clocked::now() - start;
    if (bytes != nullptr) *bytes = reply.size();
    return milliseconds(elapsed);
}

// The reply with every row, from the same list: the project's own entries picked out, every row built and
// formatted, the whole written out.
double reference(const TimeTracker& tracker, const RecordPtr& project, std::size_t* bytes) {
    const auto start = Clocked::now();
    const auto id = ProjectRecord(project->json()).id();
    RecordList own;
    for (const auto& entry : tracker.timeEntries()) {
        if (TimeEntryRecord(*entry).projectId() == id) own.push_back(entry);
    }
    const std::string text = toJsonText(projectSummaryView(project->json(), own, tracker.invoices()));
    const auto elapsed = Clocked::now() - start;
    *bytes = text.size();
    return milliseconds(elapsed);
}

void printRow(const char* what, std::size_t bytes, const std::vector<double>& samples, double referenceMedian) {
    std::printf("    %-22s median %8.3f ms  p95 %8.3f ms  %9zu bytes  %6.3f of the reference\n", what, median(samples),
                percentile95(samples), bytes, median(samples) / referenceMedian);
}

}  // namespace
}  // namespace brindle

int main() {
    using namespace brindle;
    testing::MemoryStore store;
    fill(store);
    bench::NoBackup backup;
    bench::QuietConsole console;
    bench::StepClock clock(1'735'603'200'000);
    bench::SameThread background;
    AppModel model(store, backup, background, console);
    model.load();
    testing::ScriptedDialogs dialogs;
    TimeTracker tracker(model, store, clock, console, dialogs);
    MethodTable methods;
    addTrackerMethods(methods, tracker);
    timedCall(methods, "tracker.open", "{}", nullptr);
    std::printf("the summary's calls over %zu entries; the reference is the reply with every row\n",
                tracker.timeEntries().size());

    for (const Project& project : kProjects) {
        if (std::string_view(project.id) == "other") continue;
        const std::string asked = std::string(R"({"id":")") + project.id + R"("})";
        const RecordPtr record = findProject(tracker.projects(), project.id);
        std::vector<double> cold, warm, range, whole;
        std::size_t firstBytes = 0, rangeBytes = 0, wholeBytes = 0;
        for (int round = 0; round < kRounds; ++round) {
            timedCall(methods, "tracker.projectSummary", R"({"id":"other"})", nullptr);
            cold.push_back(timedCall(methods, "tracker.projectSummary", asked, &firstBytes));
            warm.push_back(timedCall(methods, "tracker.projectSummary", asked, &firstBytes));
            whole.push_back(reference(tracker, record, &wholeBytes));
        }
        const auto count =
            parseJson(bench::callAsChannel(methods, "tracker.projectSummary", asked))->at("count").get<std::size_t>();
        const std::string middle =
            std::string(R"({"id":")") + project.id + R"(","from":)" + std::to_string(count / 2) + R"(,"count":100})";
        for (int round = 0; round < kRounds; ++round) {
            range.push_back(timedCall(methods, "tracker.projectSummaryRows", middle, &rangeBytes));
        }
        std::printf("%7zu entries, %5zu rows: reference median %8.3f ms  p95 %8.3f ms  %9zu bytes\n", project.entries,
                    count, median(whole), percentile95(whole), wholeBytes);
        printRow("first reply, built", firstBytes, cold, median(whole));
        printRow("first reply, kept", firstBytes, warm, median(whole));
        printRow("100 rows from the middle", rangeBytes, range, median(whole));
    }
}
