// What a hostile PNG chosen as the logo costs the window. For each file of the attack set, and for two
// valid logos, three steps are run as the application runs them: the upload (its channel call), the
// settings preview of the file once stored, and the first invoice printed with it. Each step reports the
// longest time the main thread was held by one task (the call itself or a continuation posted back to
// it), the time until its answer, and the process's peak resident memory. The reference, measured in the
// same run, is a valid 100 x 100 logo.

#include "bench/timing.hpp"
#include "core/testing/fakes.hpp"
#include "core/testing/memory_store.hpp"
#include "invoicing/invoice_pdf_writer.hpp"
#include "invoicing/logo_methods.hpp"
#include "invoicing/logo_store.hpp"
#include "invoicing/testing/peak_memory.hpp"
#include "invoicing/testing/png_attacks.hpp"
#include "invoicing/testing/png_maker.hpp"
#include "invoicing/testing/sample_invoice.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brindle {
namespace {

using bench::milliseconds;
using Clock = std::chrono::steady_clock;

// The bench's own main loop: tasks posted back from workers run here, one at a time, each timed.
class MainThread {
public:
    void post(std::function<void()> task) {
        const std::lock_guard lock(mutex_);
        posted_.push_back(std::move(task));
        arrived_.notify_one();
    }
    void run(const std::function<void()>& task) {
        const auto start = Clock::now();
        task();
        longestMs_ = std::max(longestMs_, milliseconds(Clock::now() - start));
    }
    void runUntil(const bool& finished) {
        while (!finished) {
            std::unique_lock lock(mutex_);
            arrived_.wait(lock, [this] { return !posted_.empty(); });
            auto task = std::move(posted_.front());
            posted_.pop_front();
            lock.unlock();
            run(task);
        }
    }
    double takeLongestMs() { return std::exchange(longestMs_, 0); }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> posted_;
    double longestMs_ = 0;
};

// Each work item on a thread of its own; its continuation posted to the bench's main loop.
class ThreadedBackground final : public Background {
public:
    explicit ThreadedBackground(MainThread& main) : main_(main) {}
    void run(std::function<void()> work, std::function<void()> done) override {
        threads_.emplace_back([this, work = std::move(work), done = std::move(done)]() mutable {
            work();
            main_.post(std::move(done));
        });
    }

private:
    MainThread& main_;
    std::vector<std::jthread> threads_;
};

struct Step {
    double longestMainMs, answerMs, peakMb;
};

// Runs `start` on the main loop until it calls its `finish`.
Step measure(MainThread& main, const std::function<void(std::function<void()> finish)>& start) {
    testing::resetPeakMemory();
    bool finished = false;
    const auto begun = Clock::now();
    main.run([&] { start([&finished] { finished = true; }); });
    main.runUntil(finished);
    return {main.takeLongestMs(), milliseconds(Clock::now() - begun), testing::peakMegabytes()};
}

struct Row {
    const char* name;
    Step upload, preview, invoice;
    std::string uploadMessage;
};

Row run(const char* name, const testing::Bytes& png) {
    MainThread main;
    ThreadedBackground background(main);
    testing::MemoryStore store;
    testing::ScriptedDialogs dialogs;
    testing::MemoryFiles files;
    testing::RecordingConsole console;
    testing::FakeClock clock{1'741'354'200'000};
    LogoStore logos{store, dialogs, files, background, console};
    MethodTable methods;
    addLogoMethods(methods, logos, dialogs, background);
    files.files["/home/ana/logo.png"] = std::string(png.begin(), png.end());
    const auto call = [&](const char* method) {
        return [&, method](std::function<void()> finish) {
            methods.call(method, Json::object(), [finish](auto) { finish(); });
        };
    };

    Row row{name, {}, {}, {}, {}};
    dialogs.openAnswers.push_back(std::optional<std::string>("/home/ana/logo.png"));
    row.upload = measure(main, call("logo.upload"));
    row.uploadMessage = dialogs.messages.empty() ? "" : dialogs.messages.back();

    // A logo kept from before uploads were checked: the preview and the first invoice after a start.
    (void)store.set(LogoStore::storageKey, "data:image/png;base64," + LogoStore::uint8ArrayToBase64(png));
    row.preview = measure(main, call("logo.state"));
    InvoicePdfWriter writer{logos, dialogs, files, background, console, clock};
    dialogs.saveAnswers.push_back(std::optional<std::string>{});  // cancelled: the drawing is what counts
    row.invoice = measure(main, [&](std::function<void()> finish) {
        writer.generatePDF(testing::sampleInvoice(), [finish](OperationResult) { finish(); });
    });
    return row;
}

}  // namespace
}  // namespace brindle

int main() {
    using namespace brindle;
    using namespace brindle::testing;
    const struct {
        const char* name;
        Bytes png;
    } files[] = {
        {"valid 100x100 (reference)", makePng({100, 100, PNG_COLOR_TYPE_RGBA, 8, false, PngSpec::Pattern::Logo})},
        {"valid 16-bit 300x200", makePng({300, 200, PNG_COLOR_TYPE_RGBA, 16, false, PngSpec::Pattern::Logo})},
        {"valid palette 300x200", makePng({300, 200, PNG_COLOR_TYPE_PALETTE, 8, false, PngSpec::Pattern::Logo})},
        {"2 GB chunk length", hugeChunkLength()},
        {"bomb 100x100 -> 1 GB", inflationBomb(100, 100, 1u << 30)},
        {"bomb 16384x16384 -> 1 GB", inflationBomb(16384, 16384, 16384ull * (1 + 16384 * 4))},
        {"100000x100000 header", hugeHeader(100'000, 100'000)},
        {"1 GB iCCP claim", hugeAncillary("iCCP")},
        {"1 GB zTXt claim", hugeAncillary("zTXt")},
        {"APNG 10^6 frames", manyFrames()},
    };
    std::printf("%-26s %9s | %28s | %28s | %28s | %s\n", "", "bytes", "upload: main ms, answer ms, MB",
                "preview: main ms, answer ms, MB", "invoice: main ms, answer ms, MB", "upload message");
    double referenceMainMs = 0;
    for (const auto& file : files) {
        const Row row = run(file.name, file.png);
        if (referenceMainMs == 0) referenceMainMs = std::max(row.invoice.longestMainMs, 0.001);
        const auto step = [](const Step& s) {
            char text[64];
            std::snprintf(text, sizeof text, "%9.1f %9.1f %8.0f", s.longestMainMs, s.answerMs, s.peakMb);
            return std::string(text);
        };
        std::printf("%-26s %9zu | %28s | %28s | %28s | %s\n", row.name, file.png.size(), step(row.upload).c_str(),
                    step(row.preview).c_str(), step(row.invoice).c_str(), row.uploadMessage.c_str());
        std::fflush(stdout);
    }
    std::printf("main-thread time of the reference's invoice: %.2f ms\n", referenceMainMs);
}
