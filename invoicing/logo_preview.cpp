/*
 * Turns a logo's data URL into a small PNG data URL: the decoder scales the picture down, its
 * separate colour and alpha planes are interleaved as RGBA, and libpng encodes them in memory.
 */
#include "invoicing/logo_preview.hpp"

#include "invoicing/logo_store.hpp"
#include "invoicing/png_decoder.hpp"

#include <png.h>

#include <vector>

namespace brindle {

std::optional<std::string> logoPreview(std::string_view dataUrl) {
    const auto picture = decodePngDataUrl(dataUrl, kLogoPreviewSide);
    if (!picture) return std::nullopt;
    const std::size_t count = std::size_t{picture->width} * picture->height;
    std::vector<std::uint8_t> rgba(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t c = 0; c < 3; ++c) rgba[i * 4 + c] = picture->rgb[i * 3 + c];
        // An empty alpha plane stands for an opaque picture, hence 255.
        rgba[i * 4 + 3] = picture->alpha.empty() ? 255 : picture->alpha[i];
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = picture->width;
    png.height = picture->height;
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // The first call just measures, so that the buffer can be allocated; the second fills it. A
    // row stride of 0 means rows packed without gaps.
    if (!png_image_write_get_memory_size(png, size, 0, rgba.data(), 0, nullptr)) return std::nullopt;
    std::vector<std::uint8_t> encoded(size);
    if (!png_image_write_to_memory(&png, encoded.data(), &size, 0, rgba.data(), 0, nullptr)) return std::nullopt;
    encoded.resize(size);
    return "data:image/png;base64," + LogoStore::uint8ArrayToBase64(encoded);
}

}  // namespace brindle
