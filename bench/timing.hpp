#pragma once
// What every benchmark here needs to turn its samples into the figures it reports.

#include <algorithm>
#include <chrono>
#include <vector>

namespace brindle::bench {

inline double milliseconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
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
