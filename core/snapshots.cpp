/*
 * Keeps copies of the store as backup files in a folder inside the data folder: one for each day
 * with a sync that succeeds in writing it, and one ahead of a restore. DailySnapshots passes a
 * sync on, checks whether today's copy is due and hands the disk work to Background. That work
 * reports through a shared result, and the closing callback alone turns it into the state that
 * decides when the next run may start. writeSafetyCopy does its work directly in the call.
 */
#include "core/snapshots.hpp"

#include "core/backup_file.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>

namespace brindle {
namespace {

constexpr std::string_view kExtension = ".json";
const std::string kFolderName = "snapshots";

std::string folderError(std::string_view what, const std::string& path, int code) {
    return std::string(what) + " " + path + ": " + folderFailureReason(code);
}

std::string storeCopyText(KeyValueStore::Entries entries) {
    return backupFileText(backupSnapshot(std::move(entries)));
}

}  // namespace

std::string DiskSnapshotFolder::path() const {
    return (data_.path() / kFolderName).string();
}

std::expected<void, std::string> DiskSnapshotFolder::write(const std::string& name, std::string_view text) {
    const auto folder = data_.open(kFolderName, true);
    if (!folder) return std::unexpected(folderError("cannot create the folder", path(), folder.error()));
    return replaceFileIn(folder->get(), name, text, path() + "/" + name);
}

std::expected<std::vector<std::string>, std::string> DiskSnapshotFolder::names() {
    const auto folder = data_.open(kFolderName, false);
    // Before the first write there is no folder, which means no snapshots rather than a failure.
    // Without this the first copy could not be made, since both writers list the names before they
    // write.
    if (!folder && folder.error() == ENOENT) return std::vector<std::string>();
    if (!folder) return std::unexpected(folderError("cannot list the folder", path(), folder.error()));
    auto found = namesIn(folder->get());
    if (!found) return std::unexpected(folderError("cannot list the folder", path(), found.error()));
    return std::move(*found);
}

std::expected<void, std::string> DiskSnapshotFolder::remove(const std::string& name) {
    const auto fail = [&](int code) {
        return std::unexpected(folderError("cannot remove", path() + "/" + name, code));
    };
    const auto folder = data_.open(kFolderName, false);
    if (!folder) return fail(folder.error());
    // A name already gone is as good as removed.
    if (::unlinkat(folder->get(), name.c_str(), 0) != 0 && errno != ENOENT) return fail(errno);
    return {};
}

std::string dailySnapshotName(LocalDate date) {
    return dayText(date) + std::string(kExtension);
}

// Also decides what the clean-up in start may remove: a safety copy such as
// before-restore-2026-12-15-203000.json gives nothing here, so it is neither counted nor removed.
std::optional<LocalDate> dailySnapshotDate(std::string_view name) {
    if (!name.ends_with(kExtension)) return std::nullopt;
    const auto stem = name.substr(0, name.size() - kExtension.size());
    const auto date = parseDay(stem);
    // parseDay takes a Day as the page may have stored it; a file name must be exactly the canonical one.
    if (!date || dayText(*date) != stem) return std::nullopt;
    return date;
}

std::optional<LocalDate> newestDailySnapshot(const std::vector<std::string>& names) {
    std::optional<LocalDate> newest;
    for (const auto& name : names) {
        if (const auto date = dailySnapshotDate(name); date && (!newest || *date > *newest)) newest = date;
    }
    return newest;
}

// Writes nothing when the names cannot be listed, since it could not tell which are taken. On
// success it returns the full path of the copy.
std::expected<std::string, std::string> writeSafetyCopy(SnapshotFolder& folder, const KeyValueStore::Entries& entries,
                                                        std::int64_t nowMs) {
    const auto taken = folder.names();
    if (!taken) return std::unexpected(taken.error());
    const std::set<std::string, std::less<>> existing(taken->begin(), taken->end());
    // Two restores within one second must not leave only the second copy: the first holds the data
    // as it was before either.
    const std::string stem = "before-restore-" + localStampText(nowMs);
    std::string name = stem + std::string(kExtension);
    // With the plain name and -2 both taken, the loop stops at -3.
    for (int n = 2; existing.contains(name); ++n) name = stem + "-" + std::to_string(n) + std::string(kExtension);
    if (auto written = folder.write(name, storeCopyText(entries)); !written) return std::unexpected(written.error());
    return (std::filesystem::path(folder.path()) / name).string();
}

DailySnapshots::DailySnapshots(BackupScheduler& next, KeyValueStore& store, SnapshotFolder& folder, const Clock& clock,
                               Background& background, Console& console)
    : next_(next), store_(store), folder_(folder), clock_(clock), background_(background), console_(console) {}

void DailySnapshots::syncLocalStorageToFile() {
    next_.syncLocalStorageToFile();
    snapshotIfDue();
}

void DailySnapshots::snapshotIfDue() {
    const std::int64_t now = clock_.nowMs();
    const LocalDate today = localDate(now);
    // done_ holds a day rather than a flag, so the next day's copy falls due by itself.
    if (done_ == today) return;
    if (running_) {
        // One run at a time; however many calls come meanwhile, they leave a single note. It
        // matters around midnight: if a run for the 14th is still busy when a sync comes on the
        // 15th, ended checks again and starts the run for the 15th.
        another_ = true;
        return;
    }
    // A full disk or a read-only folder fails every time: one attempt per delay, not per change.
    if (failed_ && failed_->day == today && now - failed_->at < kRetryDelayMs) return;
    start(today);
}

void DailySnapshots::start(LocalDate day) {
    // Set before run is called, so that a Background that finishes at once does not have its reset
    // in ended overwritten.
    running_ = true;
    struct Work {
        std::expected<std::string, std::string> written;  // the name, or "" when it was there already
        std::vector<std::string> removeFailures;
    };
    // Owned by both callbacks, because start may return before either has run: the first fills it
    // in, the second reads it.
    auto work = std::make_shared<Work>();
    // The reader is obtained here and called inside the work. The work refers to the folder and
    // the closing callback to this object, so both must still exist when they run. The day is
    // fixed now, so a run that crosses midnight keeps the name it began with.
    background_.run(
        [read = store_.snapshotReader(), &folder = folder_, day, work] {
            const auto names = folder.names();
            if (!names) {
                work->written = std::unexpected(names.error());
                return;
            }
            const std::string name = dailySnapshotName(day);
            std::vector<std::string> daily;
            for (const auto& existing : *names) {
                if (dailySnapshotDate(existing)) daily.push_back(existing);
            }
            // A copy already there, say from an earlier start of the application that day, is left
            // as it is. The empty text tells ended to mark the day done without logging a write,
            // and the clean-up still runs.
            if (std::ranges::find(daily, name) != daily.end()) {
                work->written = "";
            } else {
                // A failed read or write returns before the clean-up, so old copies are removed
                // only when today's is in place.
                auto entries = read();
                if (!entries) {
                    work->written = std::unexpected("cannot read the store: " + entries.error());
                    return;
                }
                if (auto written = folder.write(name, storeCopyText(std::move(*entries))); !written) {
                    work->written = std::unexpected(written.error());
                    return;
                }
                work->written = name;
                daily.push_back(name);
            }
            // The canonical names sort by date.
            std::ranges::sort(daily, std::greater<>());
            // The newest come first, so the names from index kDailyKept on are the oldest; today's
            // copy counts among those kept. A failed removal is noted and the loop goes on, and
            // the day still counts as done.
            for (std::size_t i = kDailyKept; i < daily.size(); ++i) {
                if (auto removed = folder.remove(daily[i]); !removed) work->removeFailures.push_back(removed.error());
            }
        },
        [this, day, work] { ended(day, work->written, work->removeFailures); });
}

void DailySnapshots::ended(LocalDate day, const std::expected<std::string, std::string>& written,
                           const std::vector<std::string>& removeFailures) {
    running_ = false;
    if (written) {
        done_ = day;
        failed_.reset();
        if (!written->empty()) console_.log("📸 Daily snapshot written: " + *written);
    } else {
        // The time is taken at the end of the attempt, so the retry delay does not include the
        // time the attempt took.
        failed_ = Failure{day, clock_.nowMs()};
        console_.error("❌ Failed to write the daily snapshot: " + written.error());
    }
    for (const auto& failure : removeFailures) console_.warn("Failed to remove an old snapshot: " + failure);
    // Called after a success and after a failure alike, once running_, done_ and failed_ are up to
    // date.
    if (onSnapshotEnded) onSnapshotEnded();
    if (another_) {
        // Cleared before the check, which may start a run that needs the note for itself. After a
        // failure today the retry delay stops this check from starting over at once.
        another_ = false;
        snapshotIfDue();
    }
}

}  // namespace brindle
