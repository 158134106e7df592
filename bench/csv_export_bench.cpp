// Exporting 100,000 time entries to CSV as the user runs it, from the chosen path to the written file:
// the lists taken on the main thread, then on the worker the invoice list parsed, the rows sorted and
// formatted, and the file written through the file service. The main thread's share is timed on its own.
// The entries are in shuffled order, so the sort has all its work to do, and 80,000 of them are listed by
// 200 invoices.
//
// Three references, measured in the same rounds, alternating with the export: writing the same bytes with
// no formatting at all, and the backup file of the same store, the other whole-store file the application
// writes off the main thread: as the sync writes it, from the records a loaded store keeps (the same lists in
// a store file, read back as at start), and by serialising the whole store's texts anew.

#include "bench/timing.hpp"
#include "core/app_model.hpp"
#include "core/backup_file.hpp"
#include "core/records.hpp"
#include "core/sqlite_store.hpp"
#include "core/testing/fakes.hpp"
#include "core/testing/memory_store.hpp"
#include "invoicing/csv_exports.hpp"
#include "shell/file_service.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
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

constexpr std::size_t kEntries = 100'000;
// Invoices times entries per invoice, 200 × 400 = 80,000, must not exceed kEntries, since fill
// uses the products as indexes into the entries.
constexpr std::size_t kInvoices = 200;
constexpr std::size_t kEntriesPerInvoice = 400;
// An odd number, so the median has a middle sample, the 16th in order.
constexpr int kRounds = 31;

// Projects, entries and invoices all take their project ids from here, which keeps their
// references matching. Project 2 becomes 1704700815838.
std::string projectId(std::size_t project) {
    return std::to_string(1704700800000 + project * 7919);
}

// Puts 40 consecutive entries on each day from 4 January 2016: index 85 falls two days later, on
// 2016-01-06, and the last index, 99,999, on 2022-11-07. Zero padding makes the order of the texts
// the order of the dates.
std::string dayOf(std::size_t index) {
    using namespace std::chrono;
    const year_month_day date{sys_days{2016y / January / 4} + days{static_cast<int>(index / 40)}};
    // Ten characters and the terminator fit with room to spare.
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

// Builds the lists as JSON and stores them as texts. Entries are made in order, invoices pick
// their ids by index, and only then are the entries shuffled.
void fill(testing::MemoryStore& store) {
    Json projects = Json::array();
    for (std::size_t p = 0; p < 10; ++p) {
        projects.push_back({{"id", projectId(p)},
                            {"name", "Project \"" + std::to_string(p) + "\", phase two"},
                            {"color", "blue"},
                            {"rate", 85.5 + static_cast<double>(p)},
                            {"clientName", "Client " + std::to_string(p)}});
    }
    // Quotes, commas, a leading equals sign, a line break and text outside ASCII take the
    // formatter through its special cases. Each description recurs on every fifth entry, 20,000
    // times in all.
    const char* descriptions[] = {"Implementing the invoice export for the portal", "Review, \"final\" round",
                                  "=SUM(A1:A9) in the budget sheet", "Call with the client\nabout the next phase",
                                  "Übergabe 😀 תיקון"};
    std::vector<Json> entries;
    for (std::size_t i = 0; i < kEntries; ++i) {
        // Entry 17 gets id 1451894520000-1, project 2, day 2016-01-04 and slot 49. The minute and
        // the suffix together make every id unique.
        entries.push_back({{"id", std::to_string(1451894400000 + (i / 8) * 60'000) + "-" + std::to_string(i % 8)},
                           {"projectId", projectId((i / 8) % 10)},
                           {"day", dayOf(i)},
                           {"timeSlot", 32 + i % 40},
                           {"description", descriptions[i % 5]}});
    }
    Json invoices = Json::array();
    for (std::size_t n = 0; n < kInvoices; ++n) {
        Json ids = Json::array();
        // Invoice 2 lists entries 800 to 1199. The ranges do not overlap, so an entry is on one
        // invoice at most, and those from 80,000 on are on none.
        for (std::size_t i = n * kEntriesPerInvoice; i < (n + 1) * kEntriesPerInvoice; ++i)
            ids.push_back(entries[i]["id"]);
        // Every seventh invoice from the first is ignored: 29 of the 200, holding 11,600 of the
        // listed entries.
        invoices.push_back({{"id", std::to_string(1500000000000 + n)},
                            {"projectId", projectId(n % 10)},
                            {"invoiceNumber", "INV-2016" + std::to_string(n)},
                            {"invoiceDate", "2016-02-01"},
                            {"dueDate", "2016-03-02"},
                            {"periodStart", "2016-01-01"},
                            {"periodEnd", "2016-01-31"},
                            {"hours", 100},
                            {"rate", 85.5},
                            {"subtotal", 8550},
                            {"deposit", 0},
                            {"total", 8550},
                            {"status", n % 7 == 0 ? "ignored" : "sent"},
                            {"timeEntryIds", std::move(ids)}});
    }
    // Must follow the invoices, whose index ranges rely on the original order. The fixed seed
    // gives the same order in each run with the same standard library.
    std::ranges::shuffle(entries, std::mt19937(20240108));
    store.set(keys::projects, projects.dump());
    store.set(keys::timeEntries, Json(entries).dump());
    store.set(keys::invoices, invoices.dump());
    store.set(keys::disclaimer, "true");
}

struct Figures {
    std::vector<double> samples;
    void print(const char* name) const {
        std::printf("  %-44s median %8.1f ms   p95 %8.1f ms\n", name, median(samples), percentile95(samples));
    }
};

// Sets up both stores once, then times the export and its references in turn within each round, so
// that a slow spell of the machine tends to affect them alike. Returns 1 as soon as an export or a
// reference write fails.
int run() {
    const auto folder = std::filesystem::temp_directory_path() / ("csv_export_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The temporary folder serves as home, and every path written below lies in it.
    const PathScope scope(ScopeFolders{.home = folder.string(), .documents = {}, .downloads = {}});
    FileService files(scope);
    const auto csvPath = (folder / "time-entries.csv").string();
    const auto rawPath = (folder / "same-bytes.csv").string();
    const auto backupPath = (folder / "backup.json").string();
    const auto keptPath = (folder / "backup-from-records.json").string();

    testing::MemoryStore store;
    fill(store);
    testing::RecordingBackupScheduler backup;
    testing::RecordingConsole console;
    testing::RecordingEvents events;
    testing::ScriptedDialogs dialogs;
    // Holds the export's work until runAll is called, which is what lets the main thread's share
    // be timed apart. Loading the model has a background of its own, so none of its work lands in
    // this queue.
    testing::ManualBackground background;
    testing::FakeClock clock;
    testing::InlineBackground loading;
    AppModel model(store, backup, loading, console);
    model.load();
    CsvExports exports(model, dialogs, files, background, clock, console, events);
    // Taken once before the rounds, so the reference serialised anew covers building and writing
    // the text but not reading the store.
    const auto snapshot = *store.snapshotReader()();

    // The same lists in a store file, stored record by record and read back as at start.
    auto kept = std::move(*SqliteStore::open(folder / "store.sqlite"));
    // A text that reads as a list is stored record by record; any other value, such as the
    // disclaimer's "true", is stored as plain text.
    for (const auto& [key, text] : snapshot) {
        if (const auto records = readStoredList(text); records && *records) {
            (void)kept->setList(key, **records);
        } else {
            (void)kept->set(key, text);
        }
    }
    // Closes the store before it is opened again, so that the lists below come from the file and
    // not from the records just handed in.
    kept.reset();
    kept = std::move(*SqliteStore::open(folder / "store.sqlite"));
    // Keeps the lists alive through all the rounds, as a running application would.
    std::vector<RecordList> keptLists;
    for (const auto key : {keys::projects, keys::timeEntries, keys::invoices})
        keptLists.push_back(**kept->getList(key));

    Figures whole, mainThread, sameBytes, backupFile, keptBackupFile;
    std::size_t bytes = 0;
    for (int round = 0; round < kRounds; ++round) {
        // One answer is queued per round, so the export gets its path without waiting for a user.
        dialogs.saveAnswers.push_back(std::optional<std::string>(csvPath));
        // Declared inside the loop, so a success in one round cannot hide a failure in the next.
        bool exported = false;
        const auto start = Clocked::now();
        exports.run(CsvExportKind::TimeEntries, [&](const CsvExportOutcome& outcome) {
            exported = outcome.kind == CsvExportOutcome::Kind::Exported;
        });
        // Marks where the call returns and the queued work has yet to run. With start at 0, queued
        // at 3 and end at 120 ms, the main thread's share is 3 ms and the whole export 120 ms.
        const auto queued = Clocked::now();
        // Runs the queued work here, one piece after another, so the whole time is a plain sum
        // with no overlap between threads.
        background.runAll();
        const auto end = Clocked::now();
        if (!exported) {
            std::fprintf(stderr, "the export failed: %s\n", dialogs.messages.back().c_str());
            return 1;
        }
        whole.samples.push_back(milliseconds(end - start));
        mainThread.samples.push_back(milliseconds(queued - start));

        // Reads the export back outside the timed spans, so the first reference writes exactly the
        // bytes the export produced.
        const auto text = *files.readTextFile(csvPath);
        bytes = text.size();
        const auto rawStart = Clocked::now();
        const auto rawWritten = files.writeTextFile(rawPath, text);
        sameBytes.samples.push_back(milliseconds(Clocked::now() - rawStart));

        const auto backupStart = Clocked::now();
        // Building the text happens within the timed span, along with the write.
        const auto backupWritten = files.writeTextFile(backupPath, backupFileText(backupSnapshot(snapshot)));
        backupFile.samples.push_back(milliseconds(Clocked::now() - backupStart));

        // Starts before the store is read, so this reference covers reading, building and writing.
        const auto keptStart = Clocked::now();
        auto content = kept->backupReader()();
        // Kept in a variable so that the text outlives the write that takes its pieces.
        const BackupFileText keptText(backupContent(std::move(*content)));
        const auto keptWritten = files.writeTextPieces(keptPath, keptText.pieces());
        keptBackupFile.samples.push_back(milliseconds(Clocked::now() - keptStart));
        // Checked after the last timing, so that error handling adds nothing to the samples.
        if (!rawWritten || !backupWritten || !keptWritten) {
            std::fprintf(stderr, "a reference write failed\n");
            return 1;
        }
    }
    std::filesystem::remove_all(folder);

    std::printf("CSV export of %zu time entries (%zu invoices), %d rounds, file %.1f MB\n", kEntries, kInvoices,
                kRounds, static_cast<double>(bytes) / 1e6);
    whole.print("export, path chosen to file written");
    mainThread.print("  of it on the main thread");
    sameBytes.print("reference: the same bytes written as they are");
    keptBackupFile.print("reference: the backup file as the sync writes it");
    backupFile.print("reference: the backup file serialised anew");
    // Divides one median by the other and one 95th percentile by the other, instead of averaging
    // ratios per round. Medians of 200 and 100 ms print as 2.00, so a figure above 1 means the
    // export is the slower.
    const auto ratios = [&](const char* name, const Figures& reference) {
        std::printf("  export / %-30s median %.2f   p95 %.2f\n", name,
                    median(whole.samples) / median(reference.samples),
                    percentile95(whole.samples) / percentile95(reference.samples));
    };
    ratios("same bytes written:", sameBytes);
    ratios("backup file as synced:", keptBackupFile);
    ratios("backup file serialised anew:", backupFile);
    return 0;
}

}  // namespace
}  // namespace brindle

int main() {
    return brindle::run();
}
