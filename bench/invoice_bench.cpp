// Drawing an invoice to PDF bytes: ten rows with a 50 KB logo, against the same invoice without a
// logo measured in the same run; and an invoice of 300 rows, which runs over many pages. The logo
// invoice is measured twice: as the first one, which prepares the logo, and as any later one, which
// finds it prepared.

#include "bench/timing.hpp"
#include "invoicing/invoice_document.hpp"
#include "invoicing/logo_cache.hpp"
#include "invoicing/logo_store.hpp"
#include "invoicing/testing/png_maker.hpp"
#include "invoicing/testing/sample_invoice.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace brindle {
namespace {

using bench::median;
using bench::milliseconds;
using bench::percentile95;

constexpr std::int64_t kDrawnAt = 1'741'354'200'000;

InvoiceDocumentData invoiceWithRows(int rows) {
    InvoiceDocumentData data = testing::sampleInvoice();
    data.clientAddress = "12 Harbour Road\nPortsmouth PO1 3AA\nUnited Kingdom";
    data.headerBlock = "Brindle Design Studio\n48 Canal Street, Manchester M1 3HE\nhello@brindle.example";
    for (int i = 0; i < rows; ++i) {
        data.lineItems.push_back(
            {"Implementation of the invoice export, part " + std::to_string(i + 1), 2.75, 85, 233.75});
    }
    data.subtotal = data.total = 233.75 * rows;
    return data;
}

// A 700 × 700 logo with transparency whose PNG file is about 50 KB; it is scaled down to 400 pixels.
const std::vector<std::uint8_t>& logoPng() {
    static const auto png =
        testing::makePng({700, 700, PNG_COLOR_TYPE_RGBA, 8, false, testing::PngSpec::Pattern::Logo});
    return png;
}

std::string logoDataUrl() {
    return "data:image/png;base64," + LogoStore::uint8ArrayToBase64(logoPng());
}

struct Figures {
    double medianMs = 0, p95Ms = 0;
};
Figures reference;

// `draw` makes one document; only the drawing is timed.
template <typename Draw>
Figures sample(benchmark::State& state, Draw draw) {
    std::vector<double> samples;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto pdf = draw().toPdf(kDrawnAt);
        const double elapsed = milliseconds(std::chrono::steady_clock::now() - start);
        if (!pdf) state.SkipWithError(pdf.error().c_str());
        bytes = pdf ? pdf->size() : 0;
        samples.push_back(elapsed);
        state.SetIterationTime(elapsed / 1000);
    }
    const Figures figures{median(samples), percentile95(samples)};
    state.counters["median_ms"] = figures.medianMs;
    state.counters["p95_ms"] = figures.p95Ms;
    state.counters["pdf_bytes"] = static_cast<double>(bytes);
    return figures;
}

void compareWithReference(benchmark::State& state, const Figures& ours) {
    state.counters["ref_median_ms"] = reference.medianMs;
    state.counters["ref_p95_ms"] = reference.p95Ms;
    state.counters["median_over_ref"] = ours.medianMs / reference.medianMs;
    state.counters["p95_over_ref"] = ours.p95Ms / reference.p95Ms;
}

void tenRowsWithoutLogo(benchmark::State& state) {
    const auto data = invoiceWithRows(10);
    reference = sample(state, [&] { return InvoiceDocument(data, std::nullopt); });
}

// The user's first invoice with this logo: decoding, scaling and compressing it included.
void tenRowsWith50KbLogoFirst(benchmark::State& state) {
    const auto data = invoiceWithRows(10);
    const std::optional<std::string> logo = logoDataUrl();
    compareWithReference(state, sample(state, [&] { return InvoiceDocument(data, logo); }));
}

// Every later invoice, with the logo prepared by the first; the text is read anew each time, as
// from the store.
void tenRowsWith50KbLogoLater(benchmark::State& state) {
    const auto data = invoiceWithRows(10);
    const std::string stored = logoDataUrl();
    LogoCache logos;
    static_cast<void>(logos.prepared(stored));
    compareWithReference(state, sample(state, [&] {
                             const std::optional<std::string> logo = stored;
                             return InvoiceDocument(data, logo, logos);
                         }));
}

void threeHundredRows(benchmark::State& state) {
    const auto data = invoiceWithRows(300);
    compareWithReference(state, sample(state, [&] { return InvoiceDocument(data, std::nullopt); }));
}

BENCHMARK(tenRowsWithoutLogo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(tenRowsWith50KbLogoFirst)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(tenRowsWith50KbLogoLater)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(threeHundredRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace
}  // namespace brindle

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::printf("logo: %zu bytes of PNG, 700 x 700 pixels with alpha\n", brindle::logoPng().size());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
