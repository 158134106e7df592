/*
 * Reads the wall clock, runs timers and worker threads through GLib, and opens folders with the
 * desktop's default handler. Timers and posted closures become sources on the default main
 * context, so they run on the thread that iterates it. Background work goes from run() through the
 * pool's queue to perform() on a worker, which sends the continuation back through
 * postToMainLoop(). The pending_ count, guarded by mutex_, ties run(), perform() and waitForIdle()
 * together.
 */
#include "shell/gtk/glib_platform.hpp"

#include <gio/gio.h>
#include <glib.h>

#include <chrono>
#include <filesystem>
#include <system_error>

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
    // Removing a source also runs its destroy notify, which frees the Pending, so no timer fires
    // into a destroyed owner.
    for (const auto& [id, source] : sources_) g_source_remove(source);
}

int MainLoopTimer::onFire(void* data) {
    auto* pending = static_cast<Pending*>(data);
    // The entry is erased before the callback runs, since this source is about to end: a callback
    // that cancels its own id then finds nothing to remove.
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

struct ThreadBackground::Task {
    std::function<void()> work;
    std::function<void()> done;
};

std::expected<std::unique_ptr<ThreadBackground>, std::string> ThreadBackground::start() {
    // The object must exist before the pool, because its address is what perform() receives as
    // self.
    auto background = std::unique_ptr<ThreadBackground>(new ThreadBackground(nullptr));
    GError* error = nullptr;
    // Exclusive: all its threads start now and stay, so a push never has to create one.
    background->pool_ = g_thread_pool_new(perform, background.get(), kThreads, TRUE, &error);
    if (error != nullptr) {
        std::string message = std::string("the worker threads could not be started: ") + error->message;
        g_error_free(error);
        if (background->pool_ != nullptr) g_thread_pool_free(background->pool_, TRUE, FALSE);
        background->pool_ = nullptr;
        return std::unexpected(std::move(message));
    }
    return background;
}

ThreadBackground::~ThreadBackground() {
    // Queued work is dropped and running work is not waited for: waitForIdle decided that.
    if (pool_ != nullptr) g_thread_pool_free(pool_, TRUE, FALSE);
}

void ThreadBackground::run(std::function<void()> work, std::function<void()> done) {
    {
        const std::lock_guard lock(mutex_);
        // Counted before the push; otherwise a quick worker could take the count to -1, and
        // waitForIdle() could see zero with work still queued.
        ++pending_;
    }
    // An exclusive pool only queues: the push cannot fail.
    g_thread_pool_push(pool_, new Task{std::move(work), std::move(done)}, nullptr);
}

void ThreadBackground::perform(void* data, void* self) {
    const std::unique_ptr<Task> task(static_cast<Task*>(data));
    auto& background = *static_cast<ThreadBackground*>(self);
    task->work();
    // Posted before the count drops, so once waitForIdle() returns true the continuations are
    // already queued on the main loop, though they may not have run yet.
    postToMainLoop(std::move(task->done));
    const std::lock_guard lock(background.mutex_);
    if (--background.pending_ == 0) background.idle_.notify_all();
}

bool ThreadBackground::waitForIdle(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // With nothing pending this returns true at once; at the deadline it returns whatever the
    // predicate then says.
    return idle_.wait_for(lock, limit, [this] { return pending_ == 0; });
}

std::expected<void, std::string> GioDesktop::openFolder(const std::string& path) {
    std::error_code made;
    // A folder that already exists leaves the error code clear.
    std::filesystem::create_directories(path, made);
    if (made) return std::unexpected("cannot create the folder: " + made.message());
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
    // A failed conversion gives a null uri with error set, so it skips the launch and shares the
    // report below.
    if (uri != nullptr) {
        g_app_info_launch_default_for_uri(uri, nullptr, &error);
        g_free(uri);
    }
    if (error == nullptr) return {};
    std::string reason = error->message;
    g_error_free(error);
    return std::unexpected(std::move(reason));
}

}  // namespace brindle
