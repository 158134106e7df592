#pragma once
// A decoded picture ready for a PDF: 8-bit RGB samples and, when any pixel is not opaque, a
// separate 8-bit alpha plane.

#include <cstdint>
#include <vector>

namespace brindle {

struct RasterImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgb;    // width × height × 3, rows top to bottom
    std::vector<std::uint8_t> alpha;  // width × height, or empty when fully opaque
};

}  // namespace brindle
