/*
 * Builds a PNG in memory from a short description of its format and content. sampleAt depends on
 * nothing but its arguments, so one spec gives the same picture each time and a row can be worked
 * out again when needed. makePng asks it for one sample at a time, packs the samples into a single
 * reused row at the spec's bit depth and hands that row to libpng, whose output lands in the
 * returned vector.
 */
#pragma once
// Writes PNG files of every kind a user might pick as a logo, for tests and benchmarks. Rows are
// written one by one, so even very large pictures take little memory when their depth is small.

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace brindle::testing {

struct PngSpec {
    std::uint32_t width = 1, height = 1;
    int colorType = PNG_COLOR_TYPE_RGB;  // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    enum class Pattern { Gradient, Noise, Logo } pattern = Pattern::Gradient;
};

// Palette pictures use four entries: 0 fully transparent, 1 red, 2 green, 3 blue; pixel (x, y)
// takes entry (x + y) % 4. Other kinds get a diagonal gradient; noise, which does not compress; or
// something like a logo: a shaded disc with a ring and a row of bars on a transparent ground.
inline std::uint32_t sampleAt(const PngSpec& spec, std::uint32_t x, std::uint32_t y, std::uint32_t channel) {
    const std::uint32_t maxSample = (1u << spec.bitDepth) - 1;
    if (spec.colorType == PNG_COLOR_TYPE_PALETTE) return (x + y) % 4 & maxSample;
    switch (spec.pattern) {
        case PngSpec::Pattern::Noise: {
            // A hash of position and channel stands in for a random generator, so the noise
            // repeats from run to run; the shifts fold high bits into the low ones that the mask
            // keeps.
            std::uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ channel * 0xC2B2AE3Du;
            h ^= h >> 15, h *= 0x2C1B3C6Du, h ^= h >> 12;
            return h & maxSample;
        }
        case PngSpec::Pattern::Logo: {
            const double size = std::min(spec.width, spec.height);
            const double dx = x - spec.width / 2.0, dy = y - spec.height / 2.0;
            const double r = std::sqrt(dx * dx + dy * dy) / size;
            // Full at r = 0.33, gone 0.02 to either side, where 0.02 * 50 reaches 1.
            const double ring = std::clamp(1 - std::fabs(r - 0.33) * 50, 0.0, 1.0);
            const double shade = static_cast<double>(y) / spec.height;
            const bool bar = dy > 0.13 * size && dy < 0.2 * size && std::fabs(dx) < 0.25 * size &&
                             static_cast<int>(x * 30 / size) % 2 == 0;
            // Red reaches 285 on the ring, hence the cap at 255 below. The fourth value, alpha,
            // falls from 255 to 0 over the last pixel inside r = 0.42, which softens the edge.
            const double colour[4] = {30 + 200 * shade * (1 - ring) + 255 * ring, 80 + 100 * (1 - shade),
                                      200 - 150 * shade, 255 * std::clamp((0.42 - r) * size, 0.0, 1.0)};
            const bool alpha = spec.colorType & PNG_COLOR_MASK_ALPHA;
            const std::uint32_t channels = (spec.colorType & PNG_COLOR_MASK_COLOR ? 3u : 1u) + (alpha ? 1u : 0u);
            const double value = alpha && channel == channels - 1 ? colour[3]
                                 : bar                            ? 255
                                                                  : colour[std::min(channel, 2u)];
            return static_cast<std::uint32_t>(std::min(value, 255.0) / 255 * maxSample + 0.5);
        }
        case PngSpec::Pattern::Gradient:
            break;
    }
    // Channels are offset by a third of the span. At 100 × 100 and 8 bits the span is 200, so
    // pixel (0, 0) gets 0, 66 * 255 / 200 = 84 and 133 * 255 / 200 = 169. The product needs 64
    // bits: a 16-bit maximum times a large span overflows 32.
    const std::uint32_t span = spec.width + spec.height;
    return static_cast<std::uint32_t>((std::uint64_t{x + y + channel * span / 3} % span) * maxSample / span);
}

inline std::vector<std::uint8_t> makePng(const PngSpec& spec) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp writer, png_bytep data, png_size_t length) {
            auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(writer));
            bytes->insert(bytes->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (spec.colorType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[4] = {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        png_set_PLTE(png, info, palette, 4);
        // One value covers entry 0; palette entries without a value are opaque.
        png_byte transparency[1] = {0};
        png_set_tRNS(png, info, transparency, 1, nullptr);
    }
    png_set_compression_level(png, 1);
    png_write_info(png, info);

    const std::uint32_t channels = png_get_channels(png, info);
    const std::uint32_t bitsPerPixel = channels * static_cast<std::uint32_t>(spec.bitDepth);
    std::vector<png_byte> row((std::size_t{spec.width} * bitsPerPixel + 7) / 8);
    // Seven passes when interlaced, otherwise one. libpng picks the pixels that belong to each
    // pass itself, so it must be given every full row in every pass, and the rows are generated
    // afresh each time.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (std::uint32_t y = 0; y < spec.height; ++y) {
            // Samples below 8 bits are ORed in, so bits of the previous row would show through.
            std::fill(row.begin(), row.end(), png_byte{0});
            for (std::uint32_t x = 0; x < spec.width; ++x) {
                for (std::uint32_t c = 0; c < channels; ++c) {
                    const std::uint32_t sample = sampleAt(spec, x, y, c);
                    const std::size_t bit = (std::size_t{x} * channels + c) * static_cast<std::size_t>(spec.bitDepth);
                    if (spec.bitDepth == 16) {
                        row[bit / 8] = static_cast<png_byte>(sample >> 8);
                        row[bit / 8 + 1] = static_cast<png_byte>(sample);
                    } else {
                        // The leftmost pixel takes the highest bits. At depth 2 with one channel,
                        // pixel 1 starts at bit 2 and is shifted by 8 - 2 - 2 = 4.
                        const auto shift = static_cast<unsigned>(8 - spec.bitDepth - static_cast<int>(bit % 8));
                        row[bit / 8] = static_cast<png_byte>(row[bit / 8] | sample << shift);
                    }
                }
            }
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace brindle::testing
