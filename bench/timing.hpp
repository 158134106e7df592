#pragma once
// What every benchmark here needs to turn its samples into the figures it reports.

#include <algorithm>
#include <chrono>
#include <vector>

#include <time.h>

namespace brindle::bench {

inline double milliseconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The processor time the calling thread has used, in ms: what a call costs apart from waiting for the disk.
inline double threadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

inline double median(std::vector<double> samples) {
    std::ranges::sort(samples);
    return samples[samples.size() / 2];
}

// Nearest rank.
inline double percentile95(std::vector<double> samples) {
    std::ranges::sort(samples);
    return samples[(samples.size() * 95 + 99) / 100 - 1];
}

}  // namespace brindle::bench
