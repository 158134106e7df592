#include "invoicing/png_scan.hpp"

#include <algorithm>
#include <array>

namespace brindle {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The format's own limit for a chunk length and for the picture's sides.
constexpr std::uint32_t kMaxLength = 0x7FFF'FFFF;
// Every chunk but the image data: profiles, texts, frame data. Those of a logo are kilobytes; libpng's
// own limit for the ones it reads into memory is 8 MB.
constexpr std::uint32_t kMaxOtherChunk = 8'000'000;

std::uint32_t bigEndian(std::span<const std::uint8_t> bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

std::uint32_t channelsOf(std::uint8_t colorType) {
    switch (colorType) {
        case 0:
            return 1;  // grey
        case 2:
            return 3;  // RGB
        case 3:
            return 1;  // palette
        case 4:
            return 2;  // grey and alpha
        case 6:
            return 4;  // RGBA
        default:
            return 0;
    }
}

// The bytes the image data inflates to: every row of every pass, each with its filter byte.
std::uint64_t inflatedSize(const PngHeader& header) {
    const std::uint64_t bitsPerPixel = std::uint64_t{header.bitDepth} * header.channels;
    std::uint64_t size = 0;
    for (const PngPass& pass :
         header.interlaced ? std::span<const PngPass>(kAdam7Passes) : std::span<const PngPass>(kWholePicture)) {
        const std::uint64_t columns = PngPass::count(header.width, pass.x0, pass.xStep);
        const std::uint64_t rows = PngPass::count(header.height, pass.y0, pass.yStep);
        if (columns > 0) size += rows * (1 + (columns * bitsPerPixel + 7) / 8);
    }
    return size;
}

// The most compressed image data a picture can come with. Deflate at its worst makes data an eighth
// larger (bytes it cannot compress, written in its fixed codes), plus a few bytes a block; a quarter
// more leaves room for any encoder.
std::uint64_t compressedBound(const PngHeader& header) {
    const std::uint64_t inflated = inflatedSize(header);
    return inflated + inflated / 4 + 1024;
}

std::expected<PngHeader, PngFault> headerOf(std::span<const std::uint8_t> data) {
    PngHeader header;
    header.width = bigEndian(data.subspan(0, 4));
    header.height = bigEndian(data.subspan(4, 4));
    header.bitDepth = data[8];
    header.channels = channelsOf(data[9]);
    header.interlaced = data[12] == 1;
    const bool depthValid = header.bitDepth == 1 || header.bitDepth == 2 || header.bitDepth == 4 ||
                            header.bitDepth == 8 || header.bitDepth == 16;
    if (header.width == 0 || header.height == 0 || header.width > kMaxLength || header.height > kMaxLength ||
        header.channels == 0 || !depthValid || data[12] > 1) {
        return std::unexpected(PngFault::Damaged);
    }
    if (std::uint64_t{header.width} * header.height > kMaxPngPixels) return std::unexpected(PngFault::TooManyPixels);
    return header;
}

}  // namespace

std::string_view pngFaultText(PngFault fault) {
    switch (fault) {
        case PngFault::TooManyPixels:
            return "the image is too large (more than 100 megapixels)";
        case PngFault::TooSlow:
            return "the image takes too long to read";
        case PngFault::Damaged:
        case PngFault::Excessive:
            break;
    }
    return "the file is not a usable PNG image";
}

std::expected<PngHeader, PngFault> scanPng(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t kHeadLength = 8, kCrcLength = 4, kHeaderChunk = kHeadLength + 13 + kCrcLength;
    if (bytes.size() < kSignature.size() + kHeaderChunk || !std::ranges::equal(bytes.first(8), kSignature) ||
        bigEndian(bytes.subspan(8)) != 13 || !std::ranges::equal(bytes.subspan(12, 4), std::string_view("IHDR"))) {
        return std::unexpected(PngFault::Damaged);
    }
    const auto header = headerOf(bytes.subspan(16, 13));
    if (!header) return header;
    const std::uint64_t pixels = std::uint64_t{header->width} * header->height;
    const std::uint64_t imageDataBound = compressedBound(*header);

    std::uint64_t imageData = 0;
    std::size_t at = kSignature.size() + kHeaderChunk;
    // The claims are judged before the bytes are looked for: a chunk that says it is 2 GB long is refused
    // whether or not the file goes on, where one cut short by a broken download is only damaged.
    while (bytes.size() - at >= kHeadLength) {
        const std::uint32_t length = bigEndian(bytes.subspan(at));
        const auto type = std::string_view(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        if (length > kMaxLength) return std::unexpected(PngFault::Excessive);
        if (type == "IDAT") {
            imageData += length;
            if (imageData > imageDataBound) return std::unexpected(PngFault::Excessive);
        } else if (length > kMaxOtherChunk) {
            return std::unexpected(PngFault::Excessive);
        }
        if (bytes.size() - at - kHeadLength < std::size_t{length} + kCrcLength)
            return std::unexpected(PngFault::Damaged);
        // An animation: every frame is at most the size of the picture.
        if (type == "acTL" && length >= 4 && bigEndian(bytes.subspan(at + kHeadLength)) > kMaxPngPixels / pixels) {
            return std::unexpected(PngFault::TooManyPixels);
        }
        if (type == "IEND") break;
        at += kHeadLength + length + kCrcLength;
    }
    return header;
}

}  // namespace brindle
