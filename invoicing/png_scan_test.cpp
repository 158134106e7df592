#include "invoicing/png_scan.hpp"

#include "invoicing/testing/png_attacks.hpp"
#include "invoicing/testing/png_maker.hpp"

#include <gtest/gtest.h>

#include <expected>
#include <initializer_list>

namespace brindle {
namespace {

using testing::Bytes;

// A 100 x 100 RGBA picture, whose rows inflate to 100 x (1 + 400) = 40,100 bytes, with its image data in
// chunks of the given lengths. Only their lengths are read, so their bytes are zeros.
Bytes withImageData(std::initializer_list<std::size_t> lengths) {
    Bytes png = testing::pngStart(100, 100);
    for (const std::size_t length : lengths) testing::appendChunk(png, "IDAT", Bytes(length));
    return testing::withEnd(std::move(png));
}

TEST(PngScan, FindsClaimsBeyondWhatThePictureNeedsBeforeAnythingIsInflated) {
    const auto valid = testing::makePng({40, 30, PNG_COLOR_TYPE_RGB, 8, false, testing::PngSpec::Pattern::Noise});
    Bytes lengthOverTheFormatsLimit = testing::pngStart(1, 1);
    testing::appendClaim(lengthOverTheFormatsLimit, "tEXt", 0x8000'0000u, {});
    const Bytes text = {'G', 'I', 'F', '8', '9', 'a'};
    // 40,100 + a quarter + 1,024: the most image data a 100 x 100 RGBA picture can come with.
    constexpr std::size_t kBound = 51'149;
    const struct {
        const char* name;
        Bytes bytes;
        std::expected<std::uint32_t, PngFault> width;
    } cases[] = {
        {"valid", valid, 40},
        {"valid, interlaced 2-bit palette", testing::makePng({40, 30, PNG_COLOR_TYPE_PALETTE, 2, true}), 40},
        {"100 megapixels", testing::hugeHeader(10'000, 10'000), 10'000},
        {"image data as large as it may be, in two chunks", withImageData({kBound - 1000, 1000}), 100},
        {"141 bytes claiming a 2 GB chunk", testing::hugeChunkLength(), std::unexpected(PngFault::Excessive)},
        {"a chunk length over 2^31 - 1", lengthOverTheFormatsLimit, std::unexpected(PngFault::Excessive)},
        {"a byte more image data", withImageData({kBound - 1000, 1001}), std::unexpected(PngFault::Excessive)},
        {"1 MB inflating to 1 GB under a 100 x 100 header", testing::inflationBomb(100, 100, 1u << 30),
         std::unexpected(PngFault::Excessive)},
        {"a colour profile claiming 1 GB", testing::hugeAncillary("iCCP"), std::unexpected(PngFault::Excessive)},
        {"a compressed text claiming 1 GB", testing::hugeAncillary("zTXt"), std::unexpected(PngFault::Excessive)},
        {"an international text claiming 1 GB", testing::hugeAncillary("iTXt"), std::unexpected(PngFault::Excessive)},
        {"a pixel over 100 megapixels", testing::hugeHeader(10'001, 10'000), std::unexpected(PngFault::TooManyPixels)},
        {"a 100000 x 100000 header", testing::hugeHeader(100'000, 100'000), std::unexpected(PngFault::TooManyPixels)},
        {"16384 x 16384", testing::inflationBomb(16384, 16384, 1u << 20), std::unexpected(PngFault::TooManyPixels)},
        {"an animation claiming a million frames", testing::manyFrames(), std::unexpected(PngFault::TooManyPixels)},
        {"cut inside its image data", Bytes(valid.begin(), valid.end() - 100), std::unexpected(PngFault::Damaged)},
        {"no PNG", text, std::unexpected(PngFault::Damaged)},
        {"nothing", {}, std::unexpected(PngFault::Damaged)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto header = scanPng(c.bytes);
        ASSERT_EQ(header.has_value(), c.width.has_value());
        if (header) {
            EXPECT_EQ(header->width, *c.width);
        } else {
            EXPECT_EQ(header.error(), c.width.error());
        }
    }
}

}  // namespace
}  // namespace brindle
