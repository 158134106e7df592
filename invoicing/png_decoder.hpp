#pragma once
// PNG pictures for the PDF, decoded row by row into 8-bit RGB and alpha.

#include "invoicing/png_scan.hpp"
#include "invoicing/raster_image.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

namespace brindle {

// The processor time one decode may take. A logo that needs more is refused rather than read.
inline constexpr std::chrono::milliseconds kPngDecodeTime{2000};

// The picture, or why there is none. The file's chunks are checked before anything is inflated
// (scanPng). A picture wider or taller than `maxSide` pixels is scaled down to fit, keeping its aspect
// ratio, as its rows are read: the memory taken depends on `maxSide` and the picture's width, never on
// its whole size. The decode gives up once the calling thread has spent `cpuTime` on it: processor
// time, not time on the clock, so that a file is judged the same however busy the machine is.
std::expected<RasterImage, PngFault> decodePng(std::span<const std::uint8_t> bytes, std::uint32_t maxSide,
                                               std::chrono::nanoseconds cpuTime = kPngDecodeTime);

// The same for the PNG in a "data:image/png;base64," URL.
std::expected<RasterImage, PngFault> decodePngDataUrl(std::string_view dataUrl, std::uint32_t maxSide,
                                                      std::chrono::nanoseconds cpuTime = kPngDecodeTime);

}  // namespace brindle
