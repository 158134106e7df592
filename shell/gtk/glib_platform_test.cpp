/*
 * Exercises ThreadBackground with real threads and the default main context. Continuations run
 * only while iterateUntil() turns that context on the test's own thread, so the answer variables
 * need no lock, while state shared by the workers is atomic or guarded by a mutex.
 */
#include "shell/gtk/glib_platform.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <set>
#include <thread>

namespace brindle {
namespace {

std::unique_ptr<ThreadBackground> startBackground() {
    auto background = ThreadBackground::start();
    if (!background) ADD_FAILURE() << background.error();
    return background ? std::move(*background) : nullptr;
}

// Runs the main loop until `finished` holds.
template <typename Finished>
void iterateUntil(Finished finished) {
    while (!finished()) g_main_context_iteration(nullptr, TRUE);
}

TEST(ThreadBackground, ManyCallsShareAFewThreadsAndEveryOneIsAnswered) {
    const auto background = startBackground();
    ASSERT_TRUE(background);
    constexpr int kCalls = 2000;
    std::atomic<int> running = 0, mostAtOnce = 0;
    std::mutex mutex;
    std::set<std::thread::id> threads;
    int answered = 0;
    for (int i = 0; i < kCalls; ++i) {
        background->run(
            [&] {
                const int now = ++running;
                // Raises the maximum without a lock: with now 3 and seen 2 it stores 3, but if
                // another worker stored 4 first, the failed exchange reloads seen as 4 and the
                // loop ends.
                for (int seen = mostAtOnce; now > seen && !mostAtOnce.compare_exchange_weak(seen, now);) {
                }
                {
                    const std::lock_guard lock(mutex);
                    threads.insert(std::this_thread::get_id());
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                --running;
            },
            [&] { ++answered; });
    }
    iterateUntil([&] { return answered == kCalls; });
    EXPECT_LE(mostAtOnce.load(), ThreadBackground::kThreads);
    EXPECT_LE(threads.size(), std::size_t{ThreadBackground::kThreads});
    // The last answer can arrive before its worker has lowered the count, so this waits instead of
    // expecting idleness at once.
    EXPECT_TRUE(background->waitForIdle(std::chrono::seconds(10)));
}

TEST(ThreadBackground, WaitingForWorkThatDoesNotEndGivesUp) {
    const auto background = startBackground();
    ASSERT_TRUE(background);
    std::promise<void> release;
    bool answered = false;
    // The shared future keeps the lambda copyable, as std::function requires.
    background->run([ended = release.get_future().share()] { ended.wait(); }, [&] { answered = true; });
    EXPECT_FALSE(background->waitForIdle(std::chrono::milliseconds(50)));
    release.set_value();
    EXPECT_TRUE(background->waitForIdle(std::chrono::seconds(10)));
    // The continuation refers to a local variable, so it has to run before the test returns.
    iterateUntil([&] { return answered; });
}

}  // namespace
}  // namespace brindle
