#pragma once
// The host's real Clock, Timer and Background, on the GLib main loop, and the desktop's launcher.

#include "core/platform.hpp"

#include <chrono>
#include <condition_variable>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <string>

using GThreadPool = struct _GThreadPool;

namespace brindle {

class SystemClock final : public Clock {
public:
    [[nodiscard]] std::int64_t nowMs() const override;
};

class MainLoopTimer final : public Timer {
public:
    ~MainLoopTimer() override;
    Id start(std::chrono::milliseconds delay, std::function<void()> fire) override;
    void cancel(Id id) override;

private:
    struct Pending;
    static int onFire(void* data);
    std::map<Id, unsigned> sources_;  // timer id -> GLib source id
    Id lastId_ = 0;
};

// Work on a small, fixed set of threads started with it, queued when they are all busy: however many
// calls arrive, no more threads are made, and none has to be made later (which could fail) to run one.
// The continuation is posted back to the main loop.
class ThreadBackground final : public Background {
public:
    static constexpr int kThreads = 4;

    // The failure when the threads could not be started; nothing can run then.
    static std::expected<std::unique_ptr<ThreadBackground>, std::string> start();
    ~ThreadBackground() override;
    ThreadBackground(const ThreadBackground&) = delete;
    ThreadBackground& operator=(const ThreadBackground&) = delete;

    void run(std::function<void()> work, std::function<void()> done) override;
    // Waits until every queued and running work item has finished, so nothing it uses is destroyed under
    // it, or until `limit` has passed: false then, and the work still running must be left alone.
    bool waitForIdle(std::chrono::milliseconds limit);

private:
    struct Task;
    explicit ThreadBackground(GThreadPool* pool) : pool_(pool) {}
    static void perform(void* task, void* self);

    GThreadPool* pool_;
    std::mutex mutex_;
    std::condition_variable idle_;
    int pending_ = 0;
};

// Folders open in whatever the desktop has as the default handler of file:// URIs of folders.
class GioDesktop final : public Desktop {
public:
    std::expected<void, std::string> openFolder(const std::string& path) override;
};

// Runs `task` on the main loop's thread at its next iteration. Safe from any thread.
void postToMainLoop(std::function<void()> task);

}  // namespace brindle
