#include "invoicing/png_decoder.hpp"

#include "invoicing/testing/peak_memory.hpp"
#include "invoicing/testing/png_attacks.hpp"
#include "invoicing/testing/png_maker.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace brindle {
namespace {

using testing::makePng;
using testing::PngSpec;
constexpr auto kGradient = PngSpec::Pattern::Gradient;

struct Pixel {
    int red, green, blue, alpha;
    friend bool operator==(const Pixel&, const Pixel&) = default;
};

Pixel pixelAt(const RasterImage& image, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = std::size_t{y} * image.width + x;
    return {image.rgb[i * 3], image.rgb[i * 3 + 1], image.rgb[i * 3 + 2], image.alpha.empty() ? 255 : image.alpha[i]};
}

TEST(PngDecoder, DecodesEveryKindOfPngToRgbAndAlpha) {
    struct Case {
        const char* name;
        PngSpec spec;
        bool hasAlpha;
    } const cases[] = {
        {"rgb", {40, 30, PNG_COLOR_TYPE_RGB, 8, false, kGradient}, false},
        {"rgba", {40, 30, PNG_COLOR_TYPE_RGBA, 8, false, kGradient}, true},
        {"16-bit rgb", {40, 30, PNG_COLOR_TYPE_RGB, 16, false, kGradient}, false},
        {"16-bit rgba", {40, 30, PNG_COLOR_TYPE_RGBA, 16, false, kGradient}, true},
        {"interlaced", {40, 30, PNG_COLOR_TYPE_RGB, 8, true, kGradient}, false},
        {"palette with transparency", {40, 30, PNG_COLOR_TYPE_PALETTE, 8, false, kGradient}, true},
        {"2-bit palette", {40, 30, PNG_COLOR_TYPE_PALETTE, 2, true, kGradient}, true},
        {"greyscale", {40, 30, PNG_COLOR_TYPE_GRAY, 8, false, kGradient}, false},
        {"1-bit greyscale", {40, 30, PNG_COLOR_TYPE_GRAY, 1, false, kGradient}, false},
        {"greyscale with alpha", {40, 30, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, kGradient}, true},
        {"one pixel", {1, 1, PNG_COLOR_TYPE_RGB, 8, false, kGradient}, false},
    };
    for (const auto& c : cases) {
        const auto image = decodePng(makePng(c.spec), 600);
        ASSERT_TRUE(image.has_value()) << c.name;
        EXPECT_EQ(image->width, c.spec.width) << c.name;
        EXPECT_EQ(image->height, c.spec.height) << c.name;
        EXPECT_EQ(image->rgb.size(), std::size_t{c.spec.width} * c.spec.height * 3) << c.name;
        EXPECT_EQ(!image->alpha.empty(), c.hasAlpha) << c.name;
    }
}

TEST(PngDecoder, KeepsTheSamplesOfTheFile) {
    const PngSpec rgb{40, 30, PNG_COLOR_TYPE_RGB, 8, false, kGradient};
    const auto plain = decodePng(makePng(rgb), 600);
    ASSERT_TRUE(plain.has_value());
    for (std::uint32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(plain->rgb[(std::size_t{7} * 40 + 5) * 3 + c], testing::sampleAt(rgb, 5, 7, c));
    }
    PngSpec interlaced = rgb;
    interlaced.interlaced = true;
    EXPECT_EQ(decodePng(makePng(interlaced), 600)->rgb, plain->rgb);

    const auto palette = decodePng(makePng({4, 1, PNG_COLOR_TYPE_PALETTE, 8, false, kGradient}), 600);
    ASSERT_TRUE(palette.has_value());
    EXPECT_EQ(pixelAt(*palette, 0, 0).alpha, 0);
    EXPECT_EQ(pixelAt(*palette, 1, 0), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(*palette, 3, 0), (Pixel{0, 0, 255, 255}));
}

TEST(PngDecoder, ScalesLargePicturesDownAveragingColoursByTheirAlpha) {
    const auto wide = decodePng(makePng({1000, 500, PNG_COLOR_TYPE_RGB, 8, false, kGradient}), 600);
    ASSERT_TRUE(wide.has_value());
    EXPECT_EQ(wide->width, 600u);
    EXPECT_EQ(wide->height, 300u);

    // Each 4 × 4 block holds four of each palette entry; the transparent white ones must not
    // lighten the average of red, green and blue.
    const auto blocks = decodePng(makePng({8, 8, PNG_COLOR_TYPE_PALETTE, 8, false, kGradient}), 2);
    ASSERT_TRUE(blocks.has_value());
    EXPECT_EQ(blocks->width, 2u);
    EXPECT_EQ(pixelAt(*blocks, 1, 1), (Pixel{85, 85, 85, 191}));
}

TEST(PngDecoder, ShrinksPicturesOfAnySizeAsTheyAreRead) {
    // 100 million pixels: decoded whole they would take 400 MB.
    const auto huge = decodePng(makePng({10'000, 10'000, PNG_COLOR_TYPE_GRAY, 8, false, kGradient}), 400);
    ASSERT_TRUE(huge.has_value());
    EXPECT_EQ(huge->width, 400u);
    EXPECT_EQ(huge->height, 400u);
    EXPECT_TRUE(huge->alpha.empty());
    // The diagonal gradient runs from black to white; each target pixel is the mean of its 25 × 25.
    const auto expected = [](std::uint32_t target) { return (2 * (target * 25 + 12)) * 255.0 / 20'000; };
    for (const std::uint32_t at : {10u, 200u, 390u}) {
        EXPECT_NEAR(pixelAt(*huge, at, at).red, expected(at), 1.0) << at;
    }

    // The seven passes of an interlaced file land where the rows of a plain one do.
    for (const PngSpec spec : {PngSpec{997, 613, PNG_COLOR_TYPE_RGBA, 8, false, PngSpec::Pattern::Logo},
                               PngSpec{5, 3, PNG_COLOR_TYPE_RGB, 8, false, PngSpec::Pattern::Noise}}) {
        PngSpec interlaced = spec;
        interlaced.interlaced = true;
        const auto plain = decodePng(makePng(spec), 2);
        const auto sparse = decodePng(makePng(interlaced), 2);
        ASSERT_TRUE(plain && sparse);
        EXPECT_EQ(sparse->rgb, plain->rgb);
        EXPECT_EQ(sparse->alpha, plain->alpha);
    }
}

TEST(PngDecoder, RefusesWhatIsNotAWholePng) {
    const auto valid = makePng({40, 30, PNG_COLOR_TYPE_RGB, 8, false, PngSpec::Pattern::Noise});
    const std::vector<std::uint8_t> truncated(valid.begin(), valid.begin() + static_cast<long>(valid.size() / 2));
    const std::vector<std::uint8_t> headerOnly(valid.begin(), valid.begin() + 33);
    const std::string text = "GIF89a not a png at all";
    EXPECT_FALSE(decodePng(truncated, 600));
    EXPECT_FALSE(decodePng(headerOnly, 600));
    EXPECT_FALSE(decodePng({}, 600));
    EXPECT_FALSE(decodePng(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), 600));
}

TEST(PngDecoder, ReadsThePngInsideADataUrl) {
    const auto png = makePng({3, 2, PNG_COLOR_TYPE_RGBA, 8, false, kGradient});
    gchar* base64 = g_base64_encode(png.data(), png.size());
    const std::string encoded = base64;
    g_free(base64);
    const auto image = decodePngDataUrl("data:image/png;base64," + encoded, 600);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 3u);
    EXPECT_FALSE(decodePngDataUrl(encoded, 600));
    EXPECT_FALSE(decodePngDataUrl("data:image/png;base64,", 600));
    EXPECT_FALSE(decodePngDataUrl("data:image/png;base64,!!!!", 600));
}

TEST(PngDecoder, RefusesEveryHostileFileWithLittleMemory) {
    const struct {
        const char* name;
        testing::Bytes bytes;
        PngFault fault;
    } cases[] = {
        {"141 bytes claiming a 2 GB chunk", testing::hugeChunkLength(), PngFault::Excessive},
        {"1 MB inflating to 1 GB under a 100 x 100 header", testing::inflationBomb(100, 100, 1u << 30),
         PngFault::Excessive},
        {"1 MB inflating to the 1 GB of 16384 x 16384 pixels",
         testing::inflationBomb(16384, 16384, 16384ull * (1 + 16384 * 4)), PngFault::TooManyPixels},
        {"a 100000 x 100000 header", testing::hugeHeader(100'000, 100'000), PngFault::TooManyPixels},
        {"a colour profile claiming 1 GB", testing::hugeAncillary("iCCP"), PngFault::Excessive},
        {"a compressed text claiming 1 GB", testing::hugeAncillary("zTXt"), PngFault::Excessive},
        {"an animation claiming a million frames", testing::manyFrames(), PngFault::TooManyPixels},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::resetPeakMemory();
        const auto decoded = decodePng(c.bytes, 400);
        ASSERT_FALSE(decoded.has_value());
        EXPECT_EQ(decoded.error(), c.fault);
        EXPECT_LT(testing::peakMegabytes(), 300);
    }
}

TEST(PngDecoder, GivesUpOnceItHasSpentItsProcessorTime) {
    // 100 megapixels of zeros in 400 KB: every byte of the picture is needed, and inflating and shrinking
    // them takes hundreds of milliseconds on any machine.
    const auto large = testing::inflationBomb(10'000, 10'000, 10'000ull * (1 + 10'000 * 4));
    const auto slow = decodePng(large, 400, std::chrono::milliseconds(50));
    ASSERT_FALSE(slow.has_value());
    EXPECT_EQ(slow.error(), PngFault::TooSlow);
    EXPECT_EQ(pngFaultText(slow.error()), "the image takes too long to read");
    EXPECT_TRUE(
        decodePng(makePng({40, 30, PNG_COLOR_TYPE_RGB, 8, false, kGradient}), 400, std::chrono::milliseconds(50)));
}

}  // namespace
}  // namespace brindle
