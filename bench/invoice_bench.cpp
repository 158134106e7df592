// Drawing an invoice to PDF bytes: ten rows with a 50 KB logo, against the same invoice without a
// logo measured in the same run; and an invoice of 300 rows, which runs over many pages.

#include "bench/timing.hpp"
#include "invoicing/invoice_document.hpp"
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

double referenceMs = 0;

std::vector<double> sample(benchmark::State& state, const InvoiceDocumentData& data,
                           const std::optional<std::string>& logo) {
    std::vector<double> samples;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto pdf = InvoiceDocument(data, logo).toPdf(kDrawnAt);
        const double elapsed = milliseconds(std::chrono::steady_clock::now() - start);
        if (!pdf) state.SkipWithError(pdf.error().c_str());
        bytes = pdf ? pdf->size() : 0;
        samples.push_back(elapsed);
        state.SetIterationTime(elapsed / 1000);
    }
    state.counters["median_ms"] = median(samples);
    state.counters["pdf_bytes"] = static_cast<double>(bytes);
    return samples;
}

void TenRowsWithoutLogo(benchmark::State& state) {
    referenceMs = median(sample(state, invoiceWithRows(10), std::nullopt));
}

void TenRowsWith50KbLogo(benchmark::State& state) {
    const double ms = median(sample(state, invoiceWithRows(10), logoDataUrl()));
    state.counters["reference_ms"] = referenceMs;
    state.counters["ours_over_reference"] = ms / referenceMs;
}

void ThreeHundredRows(benchmark::State& state) {
    const double ms = median(sample(state, invoiceWithRows(300), std::nullopt));
    state.counters["reference_ms"] = referenceMs;
    state.counters["ours_over_reference"] = ms / referenceMs;
}

BENCHMARK(TenRowsWithoutLogo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(TenRowsWith50KbLogo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(ThreeHundredRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace
}  // namespace brindle

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::printf("logo: %zu bytes of PNG, 700 x 700 pixels with alpha\n", brindle::logoPng().size());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
