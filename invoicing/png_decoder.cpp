#include "invoicing/png_decoder.hpp"

#include <glib.h>
#include <png.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace brindle {
namespace {

constexpr std::size_t kChannels = 4;

struct Rgba {
    std::uint32_t width = 0, height = 0;
    std::unique_ptr<std::uint8_t[]> pixels;  // left uninitialised for libpng to fill
};

// Colours as they are, and the alpha plane only when some pixel is not opaque.
RasterImage split(const Rgba& source) {
    const std::size_t count = std::size_t{source.width} * source.height;
    RasterImage image{source.width, source.height, std::vector<std::uint8_t>(count * 3), {}};
    bool opaque = true;
    for (std::size_t i = 0; i < count; ++i) {
        std::copy_n(&source.pixels[i * kChannels], 3, &image.rgb[i * 3]);
        opaque = opaque && source.pixels[i * kChannels + 3] == 255;
    }
    if (!opaque) {
        image.alpha.resize(count);
        for (std::size_t i = 0; i < count; ++i) image.alpha[i] = source.pixels[i * kChannels + 3];
    }
    return image;
}

// Averages the source pixels under each target pixel, weighting colours by their alpha so that
// transparent pixels do not darken the edges. The rows under a target row are summed first, then
// runs of columns.
RasterImage shrink(const Rgba& source, std::uint32_t maxSide) {
    const double scale = static_cast<double>(maxSide) / std::max(source.width, source.height);
    const auto scaled = [&](std::uint32_t length) {
        return std::clamp<std::uint32_t>(static_cast<std::uint32_t>(length * scale + 0.5), 1, length);
    };
    const std::uint32_t width = scaled(source.width), height = scaled(source.height);
    const std::size_t count = std::size_t{width} * height;
    RasterImage image{width, height, std::vector<std::uint8_t>(count * 3), std::vector<std::uint8_t>(count)};
    const auto spanStart = [](std::uint64_t index, std::uint64_t sourceLength, std::uint64_t targetLength) {
        return static_cast<std::size_t>(index * sourceLength / targetLength);
    };
    std::vector<std::size_t> columnStarts(width + 1);
    for (std::uint32_t tx = 0; tx <= width; ++tx) columnStarts[tx] = spanStart(tx, source.width, width);
    std::vector<std::uint64_t> columns(std::size_t{source.width} * kChannels);
    bool opaque = true;
    for (std::uint32_t ty = 0; ty < height; ++ty) {
        const std::size_t y0 = spanStart(ty, source.height, height), y1 = spanStart(ty + 1, source.height, height);
        for (std::size_t y = y0; y < y1; ++y) {
            const std::uint8_t* pixel = &source.pixels[y * source.width * kChannels];
            std::uint64_t* sum = columns.data();
            for (std::size_t x = 0; x < source.width; ++x, pixel += kChannels, sum += kChannels) {
                const std::uint64_t alpha = pixel[3];
                const std::uint64_t weighted[kChannels] = {pixel[0] * alpha, pixel[1] * alpha, pixel[2] * alpha, alpha};
                for (std::size_t c = 0; c < kChannels; ++c) sum[c] = (y == y0 ? 0 : sum[c]) + weighted[c];
            }
        }
        for (std::uint32_t tx = 0; tx < width; ++tx) {
            const std::size_t x0 = columnStarts[tx], x1 = columnStarts[tx + 1];
            std::uint64_t sum[kChannels] = {};
            for (std::size_t x = x0; x < x1; ++x) {
                for (std::size_t c = 0; c < kChannels; ++c) sum[c] += columns[x * kChannels + c];
            }
            // Floating-point reciprocals: integer divisions here cost more than all the sums.
            const double alpha = static_cast<double>(sum[3]);
            const double perAlpha = alpha > 0 ? 1 / alpha : 0;
            const std::size_t at = std::size_t{ty} * width + tx;
            for (std::size_t c = 0; c < 3; ++c) {
                image.rgb[at * 3 + c] = static_cast<std::uint8_t>(static_cast<double>(sum[c]) * perAlpha + 0.5);
            }
            image.alpha[at] = static_cast<std::uint8_t>(alpha / static_cast<double>((y1 - y0) * (x1 - x0)) + 0.5);
            opaque = opaque && image.alpha[at] == 255;
        }
    }
    if (opaque) image.alpha.clear();
    return image;
}

}  // namespace

std::optional<RasterImage> decodePng(std::span<const std::uint8_t> bytes, std::uint32_t maxSide) {
    if (bytes.empty()) return std::nullopt;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    // The simplified reader catches libpng's errors itself and frees its state when it fails.
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return std::nullopt;
    if (std::uint64_t{png.width} * png.height > kMaxDecodedPixels) {
        png_image_free(&png);
        return std::nullopt;
    }
    png.format = PNG_FORMAT_RGBA;
    const Rgba decoded{png.width, png.height, std::make_unique_for_overwrite<std::uint8_t[]>(PNG_IMAGE_SIZE(png))};
    if (!png_image_finish_read(&png, nullptr, decoded.pixels.get(), 0, nullptr)) return std::nullopt;
    return decoded.width > maxSide || decoded.height > maxSide ? shrink(decoded, maxSide) : split(decoded);
}

std::optional<RasterImage> decodePngDataUrl(std::string_view dataUrl, std::uint32_t maxSide) {
    constexpr std::string_view kMarker = ";base64,";
    const auto marker = dataUrl.find(kMarker);
    if (!dataUrl.starts_with("data:") || marker == std::string_view::npos) return std::nullopt;
    const std::string base64(dataUrl.substr(marker + kMarker.size()));
    gsize length = 0;
    const std::unique_ptr<guchar, decltype(&g_free)> bytes(g_base64_decode(base64.c_str(), &length), g_free);
    return decodePng(std::span<const std::uint8_t>(bytes.get(), length), maxSide);
}

}  // namespace brindle
