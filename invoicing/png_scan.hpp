#pragma once
// A PNG file's chunks walked before any of it is inflated: the picture its header declares, and whether
// what the file carries stays within what that picture can need. A file can claim gigabytes in a few
// bytes (a chunk's length field, a header's size, a compressed stream); this is where such claims are
// caught, at the cost of reading each chunk's eight-byte head.

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

namespace brindle {

// The most pixels a picture may have, every frame of an animation counted. Shrinking that many to an
// invoice's logo takes about a second; more only makes a logo slower to read, never sharper on paper.
inline constexpr std::uint64_t kMaxPngPixels = 100'000'000;

// Why a PNG is not decoded.
enum class PngFault {
    Damaged,        // no PNG, cut short or broken: there is nothing to draw, and nothing costly to find out
    Excessive,      // a chunk, or the image data, beyond anything the declared picture can need
    TooManyPixels,  // more than kMaxPngPixels
    TooSlow,        // not decoded within its time
};

// The words the user is shown for a fault.
[[nodiscard]] std::string_view pngFaultText(PngFault fault);

struct PngHeader {
    std::uint32_t width = 0, height = 0;
    std::uint32_t bitDepth = 0, channels = 0;
    bool interlaced = false;
};

// The pixels of one pass of an interlaced picture: columns x0, x0 + xStep, … of rows y0, y0 + yStep, …
struct PngPass {
    std::uint32_t x0, xStep, y0, yStep;
    static std::uint32_t count(std::uint32_t length, std::uint32_t start, std::uint32_t step) {
        return length > start ? (length - start + step - 1) / step : 0;
    }
};
inline constexpr PngPass kWholePicture[] = {{0, 1, 0, 1}};
inline constexpr PngPass kAdam7Passes[] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
                                           {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};

// The header, once every chunk up to the end (or up to the last whole chunk) has been found within
// bounds; the first fault met otherwise. Nothing is allocated.
[[nodiscard]] std::expected<PngHeader, PngFault> scanPng(std::span<const std::uint8_t> bytes);

}  // namespace brindle
