// The backup of a loaded store as the sync writes it, at each size given on the command line (100,000 time
// entries when none is): the store's records read as at start, then the backup read through the store's
// backup reader and written through the file service. Two references, measured in the same rounds and taking
// turns with it: a plain copy of the finished backup file (copied by the kernel, then flushed to disk as the
// backup is), and the whole-store serialisation that wrote the same bytes from the store's texts.
//
// Each size is filled in a process of its own and measured in another, so that the measured process holds
// what an application holds once started: the records, shared by the lists and the store. The peak memory of
// one backup is the process's high-water mark, reset just before it, against its settled size.

#include "bench/timing.hpp"
#include "core/backup_file.hpp"
#include "core/records.hpp"
#include "core/sqlite_store.hpp"
#include "shell/file_service.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brindle {
namespace {

using bench::median;
using bench::milliseconds;
using bench::percentile95;
using Clocked = std::chrono::steady_clock;

std::string dayOf(std::size_t index) {
    using namespace std::chrono;
    const year_month_day date{sys_days{2016y / January / 4} + days{static_cast<int>(index / 40)}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

std::string projectId(std::size_t project) {
    return std::to_string(1704700800000 + project * 7919);
}

void fill(const std::filesystem::path& file, std::size_t entries, const std::string& backupPath) {
    auto store = std::move(*SqliteStore::open(file));
    RecordList projects;
    for (std::size_t p = 0; p < 10; ++p) {
        projects.push_back(makeRecord(Json{{"id", projectId(p)},
                                           {"name", "Project \"" + std::to_string(p) + "\", phase two"},
                                           {"color", "blue"},
                                           {"rate", 85.5 + static_cast<double>(p)}}));
    }
    const char* descriptions[] = {"Implementing the invoice export for the portal", "Review, \"final\" round",
                                  "Call with the client\nabout the next phase", "Übergabe 😀 תיקון",
                                  "C:\\work\\export\tdone"};
    RecordList list;
    list.reserve(entries);
    for (std::size_t i = 0; i < entries; ++i) {
        list.push_back(
            makeRecord(Json{{"id", std::to_string(1451894400000 + (i / 8) * 60'000) + "-" + std::to_string(i % 8)},
                            {"projectId", projectId((i / 8) % 10)},
                            {"day", dayOf(i)},
                            {"timeSlot", 32 + i % 40},
                            {"description", descriptions[i % 5]}}));
    }
    (void)store->setList(keys::projects, projects);
    (void)store->setList(keys::timeEntries, list);
    (void)store->set(keys::disclaimer, "true");
    (void)store->set(keys::backupFilePath, backupPath);
}

// From /proc/self/status, in MB.
double statusMegabytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field)) return std::strtod(line.c_str() + std::string_view(field).size(), nullptr) / 1024;
    }
    return 0;
}

void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

bool plainCopy(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code error;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    if (error) return false;
    const int file = ::open(to.c_str(), O_WRONLY | O_CLOEXEC);
    const bool synced = file >= 0 && ::fsync(file) == 0;
    if (file >= 0) ::close(file);
    return synced;
}

struct Figures {
    std::vector<double> samples;
    void print(const char* name) const {
        std::printf("  %-52s median %8.1f ms   p95 %8.1f ms\n", name, median(samples), percentile95(samples));
    }
};

int measure(const std::filesystem::path& folder, std::size_t entries) {
    const auto backupPath = folder / "backup.json";
    const auto oldPath = folder / "backup-whole.json";
    const auto copyPath = folder / "backup-copy.json";
    const PathScope scope(ScopeFolders{.home = folder.string(), .documents = {}, .downloads = {}});
    FileService files(scope);
    auto store = std::move(*SqliteStore::open(folder / "store.sqlite"));
    // Held as the application's model holds them, sharing their records with the store.
    const auto projects = store->getList(keys::projects);
    const auto timeEntries = store->getList(keys::timeEntries);
    if (!projects || !timeEntries || !*timeEntries || (*timeEntries)->size() != entries) {
        std::fprintf(stderr, "the store did not read back\n");
        return 1;
    }

    const auto backup = [&] {
        auto content = store->backupReader()();
        if (!content) return false;
        const BackupFileText text(backupContent(std::move(*content)));
        return files.writeTextPieces(backupPath.string(), text.pieces()).has_value();
    };
    const auto wholeSerialisation = [&] {
        auto snapshot = store->snapshotReader()();
        return snapshot && files.writeTextFile(oldPath.string(), backupFileText(backupSnapshot(std::move(*snapshot))));
    };
    const auto peakOf = [&](const std::function<bool()>& run, double& peak) {
        ::malloc_trim(0);
        const double settled = statusMegabytes("VmRSS:");
        resetPeak();
        const bool done = run();
        peak = statusMegabytes("VmHWM:");
        return done ? settled : -1.0;
    };

    double backupPeak = 0;
    double wholePeak = 0;
    const double settled = peakOf(backup, backupPeak);
    const double settledBeforeWhole = peakOf(wholeSerialisation, wholePeak);
    if (settled < 0 || settledBeforeWhole < 0) {
        std::fprintf(stderr, "a backup failed\n");
        return 1;
    }
    const auto bytes = std::filesystem::file_size(backupPath);
    std::error_code error;
    if (bytes != std::filesystem::file_size(oldPath, error)) {
        std::fprintf(stderr, "the two backups differ in size\n");
        return 1;
    }

    const int rounds = entries >= 1'000'000 ? 9 : 31;
    Figures ours, oursProcessor;
    Figures copy, copyProcessor;
    Figures whole, wholeProcessor;
    // The wall clock, and apart from it the processor time of this thread: what is left is waiting, mostly
    // for the disk's flush.
    const auto timed = [](Figures& figures, Figures& processor, const std::function<bool()>& run) {
        const auto start = Clocked::now();
        const double startCpu = bench::threadCpuMilliseconds();
        const bool done = run();
        processor.samples.push_back(bench::threadCpuMilliseconds() - startCpu);
        figures.samples.push_back(milliseconds(Clocked::now() - start));
        return done;
    };
    for (int round = 0; round < rounds; ++round) {
        if (!timed(ours, oursProcessor, backup) ||
            !timed(copy, copyProcessor, [&] { return plainCopy(backupPath, copyPath); }) ||
            !timed(whole, wholeProcessor, wholeSerialisation)) {
            std::fprintf(stderr, "a write failed\n");
            return 1;
        }
    }

    std::printf("Backup of %zu time entries, file %.1f MB, %d rounds\n", entries, static_cast<double>(bytes) / 1e6,
                rounds);
    ours.print("backup from the records' kept text, read to written");
    oursProcessor.print("  of it processor time");
    copy.print("reference: plain copy of the finished file");
    copyProcessor.print("  of it processor time");
    whole.print("reference: whole-store serialisation, read to written");
    wholeProcessor.print("  of it processor time");
    std::printf("  backup / plain copy:         median %.2f   p95 %.2f\n", median(ours.samples) / median(copy.samples),
                percentile95(ours.samples) / percentile95(copy.samples));
    std::printf("  whole serialisation / copy:  median %.2f   p95 %.2f\n", median(whole.samples) / median(copy.samples),
                percentile95(whole.samples) / percentile95(copy.samples));
    std::printf(
        "  memory: settled %.1f MB; peak during the backup %.1f MB (%.3f x); during the whole "
        "serialisation %.1f MB (%.3f x)\n",
        settled, backupPeak, backupPeak / settled, wholePeak, wholePeak / settledBeforeWhole);
    return 0;
}

// Runs `work` in a child process and gives its exit status.
int inChild(const std::function<int()>& work) {
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        const int status = work();
        std::fflush(stdout);
        std::_Exit(status);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return 1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

int run(const std::vector<std::size_t>& sizes) {
    for (const auto entries : sizes) {
        const auto folder = std::filesystem::temp_directory_path() /
                            ("backup_scale_bench_" + std::to_string(::getpid()) + "_" + std::to_string(entries));
        std::filesystem::create_directories(folder);
        const bool filled = inChild([&] {
                                fill(folder / "store.sqlite", entries, (folder / "backup.json").string());
                                return 0;
                            }) == 0;
        const int measured = filled ? inChild([&] { return measure(folder, entries); }) : 1;
        std::filesystem::remove_all(folder);
        if (measured != 0) return measured;
    }
    return 0;
}

}  // namespace
}  // namespace brindle

int main(int argc, char** argv) {
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    if (sizes.empty()) sizes.push_back(100'000);
    return brindle::run(sizes);
}
