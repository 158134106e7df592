#pragma once
// What the benchmarks of the core's channel calls share: services that stand by and do nothing, and one
// call made as the channel makes it.

#include "core/backup_scheduler.hpp"
#include "core/json_text.hpp"
#include "core/methods.hpp"
#include "core/platform.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

namespace brindle::bench {

// Moves on a minute each time it is read, so that ids made from it differ from call to call.
class StepClock final : public Clock {
public:
    explicit StepClock(std::int64_t startMs) : now_(startMs) {}
    [[nodiscard]] std::int64_t nowMs() const override { return now_ += 60'000; }

private:
    mutable std::int64_t now_;
};

class NoBackup final : public BackupScheduler {
public:
    void syncLocalStorageToFile() override {}
};

// Runs the work and then its continuation at once, so that a timed call includes work it sends off.
class SameThread final : public Background {
public:
    void run(std::function<void()> work, std::function<void()> done) override {
        work();
        done();
    }
};

class QuietConsole final : public Console {
public:
    void write(Level, std::string_view) override {}
};

// The parameters arrive as text and the reply leaves as text, as over the channel. A failed call ends the
// benchmark: its figures would not be those of the work asked for.
inline std::string callAsChannel(const MethodTable& methods, std::string_view name, std::string_view params) {
    std::string reply;
    bool failed = false;
    methods.call(name, *parseJson(params), [&](std::expected<Json, std::string> result) {
        failed = !result;
        reply = result ? toJsonText(*result) : result.error();
    });
    if (failed) {
        std::fprintf(stderr, "%.*s failed: %s\n", static_cast<int>(name.size()), name.data(), reply.c_str());
        std::exit(1);
    }
    return reply;
}

}  // namespace brindle::bench
