#pragma once
// The process's peak resident memory, as the kernel counts it, for tests and benchmarks that bound what
// a decode may take. Linux only.

#include <malloc.h>

#include <fstream>
#include <string>

namespace brindle::testing {

// A field of /proc/self/status, in kilobytes.
inline long statusKilobytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// Starts the peak again from what is resident now. Freed heap is handed back first, so that only the
// pages touched from here on count; writing 5 to clear_refs resets the peak to the current resident set.
inline void resetPeakMemory() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

inline double residentMegabytes() {
    return static_cast<double>(statusKilobytes("VmRSS")) / 1024;
}
inline double peakMegabytes() {
    return static_cast<double>(statusKilobytes("VmHWM")) / 1024;
}

}  // namespace brindle::testing
