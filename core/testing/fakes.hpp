#pragma once
// Fakes of the host services for unit tests: a fixed clock, a manual timer, an inline worker,
// a console that records its lines, events kept in order, scripted dialogs, an in-memory file system, an in-memory
// recovery folder and a time zone set for one test.

#include "core/backup_scheduler.hpp"
#include "core/platform.hpp"
#include "core/recovery_folder.hpp"
#include "core/snapshots.hpp"

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace brindle::testing {

class FakeClock final : public Clock {
public:
    explicit FakeClock(std::int64_t nowMs = 1'704'700'800'000) : now_(nowMs) {}  // 2024-01-08T08:00Z
    [[nodiscard]] std::int64_t nowMs() const override { return now_; }
    void set(std::int64_t nowMs) { now_ = nowMs; }
    void advance(std::int64_t ms) { now_ += ms; }

private:
    std::int64_t now_;
};

// Timers fire only when the test advances time.
class ManualTimer final : public Timer {
public:
    Id start(std::chrono::milliseconds delay, std::function<void()> fire) override {
        const Id id = ++lastId_;
        pending_.emplace(id, Entry{now_ + delay, std::move(fire)});
        return id;
    }
    void cancel(Id id) override { pending_.erase(id); }

    void advance(std::chrono::milliseconds by) {
        now_ += by;
        for (;;) {
            auto due = pending_.end();
            for (auto it = pending_.begin(); it != pending_.end(); ++it) {
                if (it->second.at <= now_ && (due == pending_.end() || it->second.at < due->second.at)) due = it;
            }
            if (due == pending_.end()) return;
            auto fire = std::move(due->second.fire);
            pending_.erase(due);
            fire();
        }
    }
    [[nodiscard]] std::size_t pendingCount() const { return pending_.size(); }

private:
    struct Entry {
        std::chrono::milliseconds at;
        std::function<void()> fire;
    };
    std::chrono::milliseconds now_{0};
    Id lastId_ = 0;
    std::map<Id, Entry> pending_;
};

class InlineBackground final : public Background {
public:
    void run(std::function<void()> work, std::function<void()> done) override {
        work();
        done();
    }
};

// Holds the work until the test runs it, to show that nothing happens before.
class ManualBackground final : public Background {
public:
    void run(std::function<void()> work, std::function<void()> done) override {
        held_.emplace_back(std::move(work), std::move(done));
    }
    void runAll() {
        while (!held_.empty()) {
            auto [work, done] = std::move(held_.front());
            held_.pop_front();
            work();
            done();
        }
    }
    [[nodiscard]] std::size_t heldCount() const { return held_.size(); }

private:
    std::deque<std::pair<std::function<void()>, std::function<void()>>> held_;
};

class RecordingConsole final : public Console {
public:
    void write(Level level, std::string_view line) override { lines.emplace_back(level, std::string(line)); }
    [[nodiscard]] std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& [level, text] : lines) out.push_back(text);
        return out;
    }
    std::vector<std::pair<Level, std::string>> lines;
};

// Keeps every event in the order emitted.
class RecordingEvents final : public EventSink {
public:
    struct Event {
        std::string name;
        Json payload;
        bool operator==(const Event&) const = default;
    };
    void emit(std::string_view name, const Json& payload) override { events.push_back({std::string(name), payload}); }
    std::vector<Event> events;
};

// Counts backup requests; `onRequest` runs at each, for a test to look at the store at that moment.
class RecordingBackupScheduler final : public BackupScheduler {
public:
    void syncLocalStorageToFile() override {
        ++requests;
        if (onRequest) onRequest();
    }
    int requests = 0;
    std::function<void()> onRequest;
};

// Answers dialogs from scripted queues; an empty queue answers "cancelled".
class ScriptedDialogs final : public Dialogs {
public:
    void open(OpenDialogOptions options, std::function<void(DialogResult)> done) override {
        openCalls.push_back(std::move(options));
        done(next(openAnswers));
    }
    void save(SaveDialogOptions options, std::function<void(DialogResult)> done) override {
        saveCalls.push_back(std::move(options));
        if (holdSaves) {
            heldSaves.push_back(std::move(done));
            return;
        }
        done(next(saveAnswers));
    }
    void message(std::string text) override { messages.push_back(std::move(text)); }
    void confirm(std::string text, std::function<void(bool)> done) override {
        confirmations.push_back(std::move(text));
        bool answer = confirmAnswers.empty() ? false : confirmAnswers.front();
        if (!confirmAnswers.empty()) confirmAnswers.pop_front();
        done(answer);
    }

    std::deque<DialogResult> openAnswers, saveAnswers;
    std::deque<bool> confirmAnswers;
    std::vector<OpenDialogOptions> openCalls;
    std::vector<SaveDialogOptions> saveCalls;
    std::vector<std::string> messages;
    std::vector<std::string> confirmations;
    // While set, save dialogs stay open: their answers wait here until the test gives them.
    bool holdSaves = false;
    std::deque<std::function<void(DialogResult)>> heldSaves;

private:
    static DialogResult next(std::deque<DialogResult>& answers) {
        if (answers.empty()) return std::optional<std::string>{};
        auto answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }
};

// Whole files in memory. A path listed in `failures` fails with that text; one listed in `exceptions`
// throws it, as a library or a failed allocation would.
class MemoryFiles final : public Files {
public:
    std::expected<std::vector<std::uint8_t>, std::string> readFile(const std::string& path) override {
        if (auto failure = failures.find(path); failure != failures.end()) return std::unexpected(failure->second);
        const auto it = files.find(path);
        if (it == files.end()) return std::unexpected(missing(path));
        return std::vector<std::uint8_t>(it->second.begin(), it->second.end());
    }
    std::expected<std::string, std::string> readTextFile(const std::string& path) override {
        if (auto failure = failures.find(path); failure != failures.end()) return std::unexpected(failure->second);
        const auto it = files.find(path);
        if (it == files.end()) return std::unexpected(missing(path));
        return it->second;
    }
    std::expected<void, std::string> writeFile(const std::string& path, std::span<const std::uint8_t> bytes) override {
        return writeTextFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    std::expected<void, std::string> writeTextFile(const std::string& path, std::string_view text) override {
        if (auto failure = failures.find(path); failure != failures.end()) return std::unexpected(failure->second);
        if (auto thrown = exceptions.find(path); thrown != exceptions.end()) throw std::runtime_error(thrown->second);
        files[path] = std::string(text);
        return {};
    }

    std::map<std::string, std::string> files;
    std::map<std::string, std::string> failures;
    std::map<std::string, std::string> exceptions;

private:
    static std::string missing(const std::string& path) {
        return "failed to open file at path: " + path + " with error: No such file or directory (os error 2)";
    }
};

// Kept texts in memory, each under a path of its own; while `failure` is set, every keep fails with it.
class MemoryRecoveryFolder final : public RecoveryFolder {
public:
    std::expected<std::string, std::string> keep(std::string_view key, std::string_view text) override {
        if (failure) return std::unexpected(*failure);
        auto path = "/data/recovered/" + std::string(key) + "-" + std::to_string(files.size() + 1) + ".json";
        files.emplace_back(path, std::string(text));
        return path;
    }

    std::vector<std::pair<std::string, std::string>> files;  // path, text
    std::optional<std::string> failure;
};

// Files in memory under "/data/snapshots"; while `failure` is set, every write fails with it.
class MemorySnapshotFolder final : public SnapshotFolder {
public:
    [[nodiscard]] std::string path() const override { return "/data/snapshots"; }
    std::expected<void, std::string> write(const std::string& name, std::string_view text) override {
        if (failure) return std::unexpected(*failure);
        files[name] = std::string(text);
        return {};
    }
    std::expected<std::vector<std::string>, std::string> names() override {
        std::vector<std::string> out;
        for (const auto& [name, text] : files) out.push_back(name);
        return out;
    }
    std::expected<void, std::string> remove(const std::string& name) override {
        files.erase(name);
        return {};
    }

    std::map<std::string, std::string> files;  // name, text
    std::optional<std::string> failure;
};

// Records the folders it is asked to open; while `failure` is set, opening fails with it.
class RecordingDesktop final : public Desktop {
public:
    std::expected<void, std::string> openFolder(const std::string& path) override {
        if (failure) return std::unexpected(*failure);
        opened.push_back(path);
        return {};
    }
    std::vector<std::string> opened;
    std::optional<std::string> failure;
};

// The local calendar follows the process time zone: this sets TZ for one test and restores it.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* current = std::getenv("TZ")) previous_ = current;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        if (previous_) {
            ::setenv("TZ", previous_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> previous_;
};

// Sets the process locale, as GTK sets it from the desktop's language at start, for one test.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name) : saved_(std::setlocale(LC_ALL, nullptr)) {
        applied_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    // False when the machine lacks the locale (scripts/setup.sh generates these).
    [[nodiscard]] bool applied() const { return applied_; }

private:
    std::string saved_;
    bool applied_ = false;
};

// Locales whose printf writes a decimal comma, other digits or another grouping.
inline constexpr const char* kForeignLocales[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "ar_EG.UTF-8", "hi_IN.UTF-8"};

// Milliseconds of a wall-clock time of the local calendar, as the process time zone reads it.
inline std::int64_t localMoment(int year, int month, int day, int hour = 0, int minute = 0) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&fields)) * 1000;
}

}  // namespace brindle::testing
