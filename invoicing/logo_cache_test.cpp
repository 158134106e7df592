/*
 * Checks that one LogoCache serves several invoices from a single decode without changing what
 * they draw. The tests wrap the real PNG decoder in a counter, give that to a fresh cache, and
 * compare the number of decodes with the pictures or PDFs that come back. They cover invoices
 * drawn in turn, logos that alternate, and four threads asking at once.
 */
#include "invoicing/logo_cache.hpp"

#include "invoicing/invoice_document.hpp"
#include "invoicing/logo_store.hpp"
#include "invoicing/png_decoder.hpp"
#include "invoicing/testing/png_maker.hpp"
#include "invoicing/testing/sample_invoice.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace brindle {
namespace {

// One drawing time shared by the toPdf calls, so that the clock cannot make the compared PDFs
// differ.
constexpr std::int64_t kDrawnAt = 1'741'354'200'000;

std::string logoOfSize(std::uint32_t side) {
    const auto png = testing::makePng({side, side, PNG_COLOR_TYPE_RGBA, 8, false, testing::PngSpec::Pattern::Logo});
    return "data:image/png;base64," + LogoStore::uint8ArrayToBase64(png);
}

// Counts the decodes that the cache asks for.
struct CountingDecoder {
    // Atomic, because the threaded test may reach the decoder from several threads.
    std::atomic<int> calls = 0;
    LogoCache::Decoder decoder() {
        // The closure keeps a pointer to this counter, so the counter is declared before the cache
        // that calls it and outlives it.
        return [this](std::string_view dataUrl, std::uint32_t maxSide) {
            ++calls;
            return decodePngDataUrl(dataUrl, maxSide);
        };
    }
};

TEST(LogoCache, InvoicesAfterTheFirstReuseTheLogoAndDrawTheSamePdf) {
    CountingDecoder decodes;
    LogoCache cache(decodes.decoder());
    const auto data = testing::sampleInvoice();
    const std::optional<std::string> logo = logoOfSize(500);
    // Drawn without a cache, as the reference for the two cached drawings.
    const auto alone = InvoiceDocument(data, logo).toPdf(kDrawnAt);
    const auto first = InvoiceDocument(data, logo, cache).toPdf(kDrawnAt);
    // The store hands out a new copy of the text on every read.
    const std::optional<std::string> readAgain = std::string(*logo);
    const auto second = InvoiceDocument(data, readAgain, cache).toPdf(kDrawnAt);
    ASSERT_TRUE(alone && first && second);
    EXPECT_EQ(decodes.calls, 1);
    EXPECT_EQ(*first, *alone);
    EXPECT_EQ(*second, *alone);
}

TEST(LogoCache, KeepsTheLastLogoAskedForAndPreparesAnyOtherAfresh) {
    CountingDecoder decodes;
    LogoCache cache(decodes.decoder());
    const std::string small = logoOfSize(300), large = logoOfSize(600), broken = "data:image/png;base64,AAAA";
    const struct {
        const std::string* logo;
        int decodesSoFar;
        std::uint32_t width;  // 0: no picture
    } steps[] = {
        {&small, 1, 300}, {&small, 1, 300}, {&large, 2, kInvoiceLogoPixels}, {&small, 3, 300}, {&broken, 4, 0},
        {&broken, 4, 0},  {&small, 5, 300},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const ImageContent prepared = cache.prepared(*steps[i].logo);
        EXPECT_EQ(decodes.calls, steps[i].decodesSoFar) << "step " << i;
        EXPECT_EQ(prepared.picture ? prepared.picture->width : 0, steps[i].width) << "step " << i;
    }
}

TEST(LogoCache, InvoicesDrawnAtOnceShareOneDecode) {
    CountingDecoder decodes;
    LogoCache cache(decodes.decoder());
    const std::string logo = logoOfSize(700);
    std::vector<ImageContent> prepared(4);
    {
        // A jthread joins when destroyed, so the closing brace waits for all four results before
        // they are read.
        std::vector<std::jthread> threads;
        for (auto& out : prepared) threads.emplace_back([&] { out = cache.prepared(logo); });
    }
    EXPECT_EQ(decodes.calls, 1);
    for (const auto& each : prepared) EXPECT_EQ(each.picture, prepared.front().picture);
}

}  // namespace
}  // namespace brindle
