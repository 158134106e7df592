#pragma once
// A picture in the form a PDF image XObject stores it, compressed once so that every PDF drawing it
// only copies the bytes.

#include "invoicing/raster_image.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace brindle {

// 8-bit samples, `components` to a pixel, deflated with each row stored as its difference from the
// row above (the PNG "Up" predictor, PDF /Predictor 12): logos then deflate to about a third of the
// size, in less time.
struct DeflatedSamples {
    std::uint32_t components = 0;
    std::vector<std::uint8_t> bytes;
};

struct PdfImage {
    explicit PdfImage(const RasterImage& picture);

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    DeflatedSamples rgb;
    std::optional<DeflatedSamples> alpha;  // the soft mask, when any pixel is not opaque
};

}  // namespace brindle
