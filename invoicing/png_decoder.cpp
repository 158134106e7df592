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
    std::vector<std::uint8_t> pixels;
};

// Averages the source pixels under each target pixel, weighting colours by their alpha so that
// transparent pixels do not darken the edges.
Rgba shrink(const Rgba& source, std::uint32_t maxSide) {
    const double scale = static_cast<double>(maxSide) / std::max(source.width, source.height);
    const auto scaled = [&](std::uint32_t length) {
        return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(length * scale + 0.5));
    };
    Rgba target{scaled(source.width), scaled(source.height), {}};
    target.pixels.resize(std::size_t{target.width} * target.height * kChannels);
    for (std::uint32_t ty = 0; ty < target.height; ++ty) {
        const std::uint64_t y0 = std::uint64_t{ty} * source.height / target.height;
        const std::uint64_t y1 = std::max(y0 + 1, std::uint64_t{ty + 1} * source.height / target.height);
        for (std::uint32_t tx = 0; tx < target.width; ++tx) {
            const std::uint64_t x0 = std::uint64_t{tx} * source.width / target.width;
            const std::uint64_t x1 = std::max(x0 + 1, std::uint64_t{tx + 1} * source.width / target.width);
            std::uint64_t red = 0, green = 0, blue = 0, alpha = 0;
            for (std::uint64_t y = y0; y < y1; ++y) {
                const std::uint8_t* pixel = &source.pixels[(y * source.width + x0) * kChannels];
                for (std::uint64_t x = x0; x < x1; ++x, pixel += kChannels) {
                    red += std::uint64_t{pixel[0]} * pixel[3];
                    green += std::uint64_t{pixel[1]} * pixel[3];
                    blue += std::uint64_t{pixel[2]} * pixel[3];
                    alpha += pixel[3];
                }
            }
            const std::uint64_t count = (y1 - y0) * (x1 - x0);
            std::uint8_t* out = &target.pixels[(std::size_t{ty} * target.width + tx) * kChannels];
            if (alpha > 0) {
                out[0] = static_cast<std::uint8_t>((red + alpha / 2) / alpha);
                out[1] = static_cast<std::uint8_t>((green + alpha / 2) / alpha);
                out[2] = static_cast<std::uint8_t>((blue + alpha / 2) / alpha);
            }
            out[3] = static_cast<std::uint8_t>((alpha + count / 2) / count);
        }
    }
    return target;
}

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
    Rgba decoded{png.width, png.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(png))};
    if (!png_image_finish_read(&png, nullptr, decoded.pixels.data(), 0, nullptr)) return std::nullopt;
    if (decoded.width > maxSide || decoded.height > maxSide) decoded = shrink(decoded, maxSide);
    return split(decoded);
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
