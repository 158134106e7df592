#pragma once
// The start-up benchmark's two programs print the wall clock when their first frame is painted; the
// script subtracts the moment it started them.

#include <cstdio>
#include <ctime>

namespace brindle::bench {

inline void printShownAt() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::printf("shown-at-ns %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
}

}  // namespace brindle::bench
