// The writer that kill_soak.py starts and kills: the application's own services over one folder, wired as
// the host wires them, making one kind of write after another in a random order and acknowledging each on
// standard output once it has returned:
//
//   ack entry ID              a time entry stored through the application model
//   ack project ID            a project stored through the application model
//   ack backup                the backup file written from the store, as the sync after a change writes it
//   ack snapshot NAME         the daily snapshot of a new day written to data/snapshots/NAME
//   ack safety NAME           a safety copy of the store written to data/snapshots/NAME
//   ack invoice NUMBER NAME   an invoice generated: its PDF saved as invoices/NAME, then the invoice stored
//
//   ack filled N              N entries stored at once into an empty list (--fill N), before any other write
//
//   kill_soak_writer FOLDER [--unnamed-refused] [--operations N] [--seed S] [--fill N]
//
// The kinds follow at random from the seed until the writer is killed, or each in turn for N writes. --fill
// gives the store its size first: entries "fill-0" … on the quarter-hours of the days before the invoiced
// period, so that the writes that follow go into a store of that size and no invoice bills them.
// FOLDER holds data/ (the store and the snapshots), backup/backup.json and invoices/; the writer goes on
// with what an earlier run left there, as a restarted application does. Each day of the writer's clock is a
// day after the newest daily snapshot, so that every snapshot written is a new day's. Anything the services
// report as a warning or an error is printed as a line of its own. --unnamed-refused makes the file system
// look like one without unnamed files.

#include "core/app_model.hpp"
#include "core/backup_location.hpp"
#include "core/backup_sync.hpp"
#include "core/calendar.hpp"
#include "core/folder_io.hpp"
#include "core/guarded_store.hpp"
#include "core/records.hpp"
#include "core/recovery_folder.hpp"
#include "core/snapshots.hpp"
#include "core/sqlite_store.hpp"
#include "core/testing/fakes.hpp"
#include "invoicing/invoice_manager.hpp"
#include "invoicing/invoice_pdf_writer.hpp"
#include "invoicing/logo_store.hpp"
#include "shell/file_service.hpp"
#include "shell/path_scope.hpp"
#include "shell/scoped_dialogs.hpp"
#include "shell/testing/refuse_unnamed_files.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace brindle {
namespace {

constexpr std::string_view kProjectId = "soak";
constexpr std::int64_t kDayMs = 24 * 60 * 60 * 1000;
const InvoicePeriod kPeriod{std::string(kProjectId), "2025-01-01", "2099-12-31"};

// Written at once, so a line is out before the writer can be killed after it.
void say(const std::string& line) {
    const std::string out = line + "\n";
    for (std::size_t done = 0; done < out.size();) {
        const ssize_t put = ::write(STDOUT_FILENO, out.data() + done, out.size() - done);
        if (put < 0 && errno != EINTR) return;
        if (put > 0) done += static_cast<std::size_t>(put);
    }
}

// The system clock, some whole days ahead.
class SoakClock final : public Clock {
public:
    [[nodiscard]] std::int64_t nowMs() const override {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        return std::chrono::duration_cast<std::chrono::milliseconds>(now).count() + days_ * kDayMs;
    }
    // The first day after `date`, or today when that is later.
    void startAfter(LocalDate date) {
        days_ = 0;
        while (localDate(nowMs()) <= date) ++days_;
    }
    void nextDay() { ++days_; }

private:
    std::int64_t days_ = 0;
};

// Warnings and errors are printed, and each fails the operation under way.
class SoakConsole final : public Console {
public:
    void write(Level level, std::string_view line) override {
        if (level == Level::Log) return;
        say("console: " + std::string(line));
        failed = true;
    }
    bool failed = false;
};

// A fresh file in invoices/ for each invoice, named after the number proposed; the backup file in backup/.
class SoakDialogs final : public Dialogs {
public:
    explicit SoakDialogs(std::filesystem::path folder) : folder_(std::move(folder)) {}

    void open(OpenDialogOptions, std::function<void(DialogResult)> done) override {
        done(std::optional<std::string>{});
    }
    void save(SaveDialogOptions options, std::function<void(DialogResult)> done) override {
        const std::string proposed = options.proposedName.value_or("");
        if (!proposed.ends_with(".pdf")) return done((folder_ / "backup" / "backup.json").string());
        const std::string stem = proposed.substr(0, proposed.size() - 4);
        const std::string name = stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(++saved_) + ".pdf";
        done((folder_ / "invoices" / name).string());
    }
    void message(std::string) override {}
    void confirm(std::string, std::function<void(bool)> done) override { done(false); }

private:
    std::filesystem::path folder_;
    int saved_ = 0;
};

// The services as the host composes them, over the real store and files.
struct App {
    App(const std::filesystem::path& folder, std::unique_ptr<KeyValueStore> opened)
        : scope(ScopeFolders{.home = folder.string(), .documents = "", .downloads = ""}),
          dialogs(std::make_unique<SoakDialogs>(folder), scope),
          files(scope),
          storeFile(std::move(opened)),
          dataFolder(folder / "data"),
          recovered(dataFolder, clock),
          store(*storeFile, recovered, dialogs, console),
          location(store, console),
          snapshots(dataFolder),
          backupFile(store, location, dialogs, files, timer, background, console),
          backup(backupFile, store, snapshots, clock, background, console),
          model(store, backup, background, console),
          logos(store, dialogs, files, background, console),
          pdfWriter(logos, dialogs, files, background, console, clock),
          invoices(model, store, backup, pdfWriter, dialogs, clock, console) {}

    SoakClock clock;
    SoakConsole console;
    testing::ManualTimer timer;
    testing::InlineBackground background;
    PathScope scope;
    ScopedDialogs dialogs;
    FileService files;
    std::unique_ptr<KeyValueStore> storeFile;
    DataFolder dataFolder;
    DiskRecoveryFolder recovered;
    GuardedStore store;
    BackupLocation location;
    DiskSnapshotFolder snapshots;
    BackupSync backupFile;
    DailySnapshots backup;
    AppModel model;
    LogoStore logos;
    InvoicePdfWriter pdfWriter;
    InvoiceManager invoices;
};

class Writer {
public:
    explicit Writer(App& app) : app_(app) {}

    // The lists read as the page's first load reads them, the invoiced project in them, the clock on a
    // day of its own.
    bool start() {
        const auto names = app_.snapshots.names();
        if (!names) return failed("snapshots: " + names.error());
        if (const auto newest = newestDailySnapshot(*names)) app_.clock.startAfter(*newest);
        app_.model.load();
        if (findProject(app_.model.projects(), kProjectId)) return true;
        return addProject(Json{{"id", kProjectId},
                               {"name", "Soak"},
                               {"color", "blue"},
                               {"rate", 100},
                               {"clientName", "Soak Client"},
                               {"clientAddress", "1 Soak Road"},
                               {"invoicePrefix", "S-"}});
    }

    // The store's size before the soak's writes, in one change of the whole list.
    bool fill(long entries) {
        if (!app_.model.timeEntries().empty()) return failed("fill: the store holds entries already");
        const LocalDate first = plusDays(*parseDay(kPeriod.periodStart), -static_cast<int>(entries / 96) - 1);
        RecordList list;
        list.reserve(static_cast<std::size_t>(entries));
        for (long n = 0; n < entries; ++n) {
            list.push_back(makeRecord(Json{{"id", "fill-" + std::to_string(n)},
                                           {"projectId", kProjectId},
                                           {"day", dayText(plusDays(first, static_cast<int>(n / 96)))},
                                           {"timeSlot", n % 96},
                                           {"description", "Work before the soak"}}));
        }
        if (auto stored = app_.model.setTimeEntries(std::move(list)); !stored) return failed("fill: " + stored.error());
        return acknowledge("filled " + std::to_string(entries));
    }

    // How often each kind is picked, in step's order: entries most often, as in use.
    static constexpr std::array<double, 6> kWeights{4, 1, 2, 1, 1, 2};

    // One write of the kind numbered `kind`.
    bool step(std::size_t kind) {
        app_.console.failed = false;
        switch (kind) {
            case 0:
                return addEntry();
            case 1:
                return addProject(Json{{"id", "soak-project-" + std::to_string(app_.model.projects().size())},
                                       {"name", "Project"},
                                       {"color", "green"},
                                       {"rate", 10}});
            case 2:
                return writeBackup();
            case 3:
                return writeDailySnapshot();
            case 4:
                return writeSafetyCopy();
            default:
                return generateInvoice();
        }
    }

private:
    bool failed(const std::string& why) {
        say(why);
        return false;
    }
    bool acknowledge(const std::string& what) {
        if (app_.console.failed) return false;
        say("ack " + what);
        return true;
    }

    bool addProject(Json project) {
        const std::string id = project["id"].get<std::string>();
        RecordList projects = app_.model.projects();
        projects.push_back(makeRecord(std::move(project)));
        if (auto stored = app_.model.setProjects(std::move(projects)); !stored)
            return failed("project: " + stored.error());
        return acknowledge("project " + id);
    }

    // Entries only ever join the list, so its length numbers them; each has a quarter-hour of its own.
    bool addEntry() {
        const auto n = static_cast<int>(app_.model.timeEntries().size());
        const std::string id = "soak-entry-" + std::to_string(n);
        const auto day = plusDays(*parseDay(kPeriod.periodStart), n / 96);
        RecordList added{
            makeRecord(Json{{"id", id}, {"projectId", kProjectId}, {"day", dayText(day)}, {"timeSlot", n % 96}})};
        if (auto stored = app_.model.changeTimeEntries({}, std::move(added)); !stored) {
            return failed("entry: " + stored.error());
        }
        return acknowledge("entry " + id);
    }

    // The half second after the last change passes, and the sync it started ends.
    bool writeBackup() {
        bool ended = false;
        app_.backupFile.onSyncEnded = [&ended] { ended = true; };
        app_.backupFile.syncLocalStorageToFile();
        app_.timer.advance(BackupSync::kDelay);
        app_.backupFile.onSyncEnded = nullptr;
        return ended ? acknowledge("backup") : failed("backup: the sync did not end");
    }

    // The first change of a new day writes that day's snapshot.
    bool writeDailySnapshot() {
        app_.clock.nextDay();
        bool ended = false;
        app_.backup.onSnapshotEnded = [&ended] { ended = true; };
        app_.backup.syncLocalStorageToFile();
        app_.backup.onSnapshotEnded = nullptr;
        if (!ended) return failed("snapshot: the snapshot did not end");
        return acknowledge("snapshot " + dailySnapshotName(localDate(app_.clock.nowMs())));
    }

    // What a restore writes before it replaces the store.
    bool writeSafetyCopy() {
        const auto entries = app_.store.snapshotReader()();
        if (!entries) return failed("safety copy: " + entries.error());
        const auto written = brindle::writeSafetyCopy(app_.snapshots, *entries, app_.clock.nowMs());
        if (!written) return failed("safety copy: " + written.error());
        return acknowledge("safety " + std::filesystem::path(*written).filename().string());
    }

    // Every entry not yet invoiced, with one added first when there is none.
    bool generateInvoice() {
        if (app_.invoices.draft(kPeriod).uninvoiced.empty() && !addEntry()) return false;
        std::optional<GenerateOutcome> outcome;
        app_.invoices.generate(kPeriod, [&outcome](GenerateOutcome ended) { outcome = std::move(ended); });
        if (!outcome) return failed("invoice: the generation did not end");
        if (!outcome->filePath) return failed("invoice: " + outcome->error);
        const InvoiceRecord invoice(app_.invoices.invoices().back());
        return acknowledge("invoice " + std::string(invoice.invoiceNumber()) + " " +
                           std::filesystem::path(*outcome->filePath).filename().string());
    }

    App& app_;
};

int run(int argc, char** argv) {
    if (argc < 2) {
        say("usage: kill_soak_writer FOLDER [--unnamed-refused] [--operations N] [--seed S] [--fill N]");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    bool unnamedRefused = false;
    long operations = -1;
    unsigned seed = 1;
    long fill = -1;
    for (int i = 2; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--unnamed-refused") {
            unnamedRefused = true;
        } else if (argument == "--operations" && i + 1 < argc) {
            operations = std::stol(argv[++i]);
        } else if (argument == "--fill" && i + 1 < argc) {
            fill = std::stol(argv[++i]);
        } else if (argument == "--seed" && i + 1 < argc) {
            seed = static_cast<unsigned>(std::stoul(argv[++i]));
        } else {
            say("unknown argument: " + std::string(argument));
            return 2;
        }
    }
    if (unnamedRefused && !testing::refuseUnnamedFiles(EOPNOTSUPP)) {
        say("the system took no filter");
        return 2;
    }
    for (const char* sub : {"data", "backup", "invoices"}) std::filesystem::create_directories(folder / sub);
    auto store = SqliteStore::open(folder / "data" / "store.sqlite");
    if (!store) {
        say("store failed: " + store.error());
        return 1;
    }
    App app(folder, std::move(*store));
    Writer writer(app);
    if (!writer.start()) return 1;
    if (fill >= 0 && !writer.fill(fill)) return 1;
    // Every kind in turn when the writes are counted, so that each is made.
    std::mt19937 random(seed);
    std::discrete_distribution<std::size_t> kinds(Writer::kWeights.begin(), Writer::kWeights.end());
    for (long made = 0; operations < 0 || made < operations; ++made) {
        const std::size_t kind =
            operations < 0 ? kinds(random) : static_cast<std::size_t>(made) % Writer::kWeights.size();
        if (!writer.step(kind)) return 1;
    }
    return 0;
}

}  // namespace
}  // namespace brindle

int main(int argc, char** argv) {
    return brindle::run(argc, argv);
}
