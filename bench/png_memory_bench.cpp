// Memory and time to decode a logo for an invoice: a 10,000 × 10,000 PNG with transparency, shrunk to
// the invoice's 400 pixels as its rows are read, against a 400 × 400 PNG of the same drawing decoded
// as it is (what a logo of the invoice's own size costs), measured in the same run. Memory is the
// growth of the resident set's peak over what the process held before the decode.

#include "bench/timing.hpp"
#include "invoicing/png_decoder.hpp"
#include "invoicing/testing/peak_memory.hpp"
#include "invoicing/testing/png_maker.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace brindle {
namespace {

using bench::median;
using bench::milliseconds;
using bench::percentile95;

constexpr std::uint32_t kInvoiceLogoPixels = 400;
constexpr int kRounds = 7;

struct Sample {
    double milliseconds;
    double peakMegabytes;
};

Sample decodeOnce(const std::vector<std::uint8_t>& png) {
    testing::resetPeakMemory();
    const double before = testing::residentMegabytes();
    const auto start = std::chrono::steady_clock::now();
    const auto image = decodePng(png, kInvoiceLogoPixels);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (!image || image->width != kInvoiceLogoPixels) std::abort();
    return {milliseconds(elapsed), testing::peakMegabytes() - before};
}

struct Figures {
    double medianMs, p95Ms, medianMb, p95Mb;
};

Figures measure(const std::vector<Sample>& samples) {
    std::vector<double> times, peaks;
    for (const auto& s : samples) times.push_back(s.milliseconds), peaks.push_back(s.peakMegabytes);
    return {median(times), percentile95(times), median(peaks), percentile95(peaks)};
}

}  // namespace
}  // namespace brindle

int main() {
    using namespace brindle;
    using testing::PngSpec;
    const auto large = testing::makePng({10'000, 10'000, PNG_COLOR_TYPE_RGBA, 8, false, PngSpec::Pattern::Logo});
    const auto reference = testing::makePng(
        {kInvoiceLogoPixels, kInvoiceLogoPixels, PNG_COLOR_TYPE_RGBA, 8, false, PngSpec::Pattern::Logo});
    std::vector<Sample> largeSamples, referenceSamples;
    for (int round = 0; round < kRounds; ++round) {  // alternated, so both see the same load
        referenceSamples.push_back(decodeOnce(reference));
        largeSamples.push_back(decodeOnce(large));
    }
    const auto ref = measure(referenceSamples), big = measure(largeSamples);
    std::printf("PNG files: 10,000 x 10,000 %.1f MB, 400 x 400 %.1f KB; %d rounds each\n",
                static_cast<double>(large.size()) / 1e6, static_cast<double>(reference.size()) / 1e3, kRounds);
    std::printf("%-22s %12s %12s %14s %14s\n", "", "median ms", "p95 ms", "median peak MB", "p95 peak MB");
    std::printf("%-22s %12.2f %12.2f %14.2f %14.2f\n", "400 x 400 (reference)", ref.medianMs, ref.p95Ms, ref.medianMb,
                ref.p95Mb);
    std::printf("%-22s %12.2f %12.2f %14.2f %14.2f\n", "10,000 x 10,000", big.medianMs, big.p95Ms, big.medianMb,
                big.p95Mb);
    std::printf("ratio to the reference: time %.0fx, peak memory %.1fx (decoded whole: %.0f MB of RGBA alone)\n",
                big.medianMs / ref.medianMs, big.medianMb / ref.medianMb, 10'000.0 * 10'000 * 4 / 1e6);
}
