#pragma once
// The host's real Clock, Timer and Background, on the GLib main loop.

#include "core/platform.hpp"

#include <condition_variable>
#include <map>
#include <mutex>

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

// Work on a thread of its own; the continuation is posted back to the main loop.
class ThreadBackground final : public Background {
public:
    void run(std::function<void()> work, std::function<void()> done) override;
    // Blocks until every work item has finished, so nothing it uses is destroyed under it.
    void waitForIdle();

private:
    std::mutex mutex_;
    std::condition_variable idle_;
    int running_ = 0;
};

// Runs `task` on the main loop's thread at its next iteration. Safe from any thread.
void postToMainLoop(std::function<void()> task);

}  // namespace brindle
