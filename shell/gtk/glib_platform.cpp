#include "shell/gtk/glib_platform.hpp"

#include <glib.h>

#include <chrono>
#include <thread>

namespace brindle {

std::int64_t SystemClock::nowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct MainLoopTimer::Pending {
    MainLoopTimer* owner;
    Id id;
    std::function<void()> fire;
};

MainLoopTimer::~MainLoopTimer() {
    for (const auto& [id, source] : sources_) g_source_remove(source);
}

int MainLoopTimer::onFire(void* data) {
    auto* pending = static_cast<Pending*>(data);
    pending->owner->sources_.erase(pending->id);
    pending->fire();
    return G_SOURCE_REMOVE;
}

Timer::Id MainLoopTimer::start(std::chrono::milliseconds delay, std::function<void()> fire) {
    const Id id = ++lastId_;
    auto* pending = new Pending{this, id, std::move(fire)};
    sources_[id] = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), onFire, pending,
                                      [](void* data) { delete static_cast<Pending*>(data); });
    return id;
}

void MainLoopTimer::cancel(Id id) {
    if (const auto it = sources_.find(id); it != sources_.end()) {
        g_source_remove(it->second);
        sources_.erase(it);
    }
}

void postToMainLoop(std::function<void()> task) {
    auto* boxed = new std::function<void()>(std::move(task));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](void* data) {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        boxed, [](void* data) { delete static_cast<std::function<void()>*>(data); });
}

void ThreadBackground::run(std::function<void()> work, std::function<void()> done) {
    {
        const std::lock_guard lock(mutex_);
        ++running_;
    }
    std::thread([this, work = std::move(work), done = std::move(done)]() mutable {
        work();
        postToMainLoop(std::move(done));
        const std::lock_guard lock(mutex_);
        if (--running_ == 0) idle_.notify_all();
    }).detach();
}

void ThreadBackground::waitForIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return running_ == 0; });
}

}  // namespace brindle
