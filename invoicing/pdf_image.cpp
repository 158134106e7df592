#include "invoicing/pdf_image.hpp"

#include <zlib.h>

#include <algorithm>
#include <new>

namespace brindle {
namespace {

// The default level is what libharu itself deflates with; the bytes come out the same as when it
// compressed the samples at every save.
DeflatedSamples deflated(const std::vector<std::uint8_t>& samples, std::uint32_t width, std::uint32_t height) {
    const std::size_t pixels = std::size_t{width} * height;
    const std::size_t components = pixels == 0 ? 0 : samples.size() / pixels;
    const std::size_t rowLength = width * components;
    std::vector<std::uint8_t> rows((rowLength + 1) * height);
    for (std::size_t y = 0; y < height; ++y) {
        std::uint8_t* row = &rows[y * (rowLength + 1)];
        const std::uint8_t* current = &samples[y * rowLength];
        row[0] = 2;  // "Up"
        if (y == 0) {
            std::copy_n(current, rowLength, row + 1);
            continue;
        }
        const std::uint8_t* above = current - rowLength;
        for (std::size_t i = 0; i < rowLength; ++i) row[i + 1] = static_cast<std::uint8_t>(current[i] - above[i]);
    }
    uLongf length = compressBound(static_cast<uLong>(rows.size()));
    DeflatedSamples out{static_cast<std::uint32_t>(components), std::vector<std::uint8_t>(length)};
    // With room for compressBound's worst case only a shortage of memory can fail, as allocations do.
    if (compress2(out.bytes.data(), &length, rows.data(), static_cast<uLong>(rows.size()), Z_DEFAULT_COMPRESSION) !=
        Z_OK) {
        throw std::bad_alloc();
    }
    out.bytes.resize(length);
    out.bytes.shrink_to_fit();
    return out;
}

}  // namespace

PdfImage::PdfImage(const RasterImage& picture)
    : width(picture.width), height(picture.height), rgb(deflated(picture.rgb, picture.width, picture.height)) {
    if (!picture.alpha.empty()) alpha = deflated(picture.alpha, picture.width, picture.height);
}

}  // namespace brindle
