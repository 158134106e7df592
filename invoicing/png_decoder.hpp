#pragma once
// PNG pictures for the PDF, decoded row by row into 8-bit RGB and alpha.

#include "invoicing/raster_image.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace brindle {

// Nothing when the bytes are not a whole, valid PNG. A picture wider or taller than `maxSide`
// pixels is scaled down to fit, keeping its aspect ratio, as its rows are read: the memory taken
// depends on `maxSide` and the picture's width, never on its whole size.
std::optional<RasterImage> decodePng(std::span<const std::uint8_t> bytes, std::uint32_t maxSide);

// The same for the PNG in a "data:image/png;base64," URL.
std::optional<RasterImage> decodePngDataUrl(std::string_view dataUrl, std::uint32_t maxSide);

}  // namespace brindle
