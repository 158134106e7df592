#pragma once
// PNG pictures for the PDF, decoded by libpng's simplified reader into 8-bit RGB and alpha.

#include "invoicing/raster_image.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace brindle {

// Pictures with more pixels than this are not decoded: the buffer alone would take 64 MiB.
inline constexpr std::uint64_t kMaxDecodedPixels = 4096ull * 4096ull;

// Nothing when the bytes are not a whole, valid PNG or the picture is too large to decode. A
// picture wider or taller than `maxSide` pixels is scaled down to fit, keeping its aspect ratio.
std::optional<RasterImage> decodePng(std::span<const std::uint8_t> bytes, std::uint32_t maxSide);

// The same for the PNG in a "data:image/png;base64," URL.
std::optional<RasterImage> decodePngDataUrl(std::string_view dataUrl, std::uint32_t maxSide);

}  // namespace brindle
