#pragma once
// PNG files built to cost a reader time or memory: each is small, and claims, in a chunk length, a
// header or a compressed stream, far more than it holds. They are made here rather than kept as files
// so that the few bytes that matter are written out in the open.

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace brindle::testing {

using Bytes = std::vector<std::uint8_t>;

inline void appendBigEndian(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

inline Bytes pngSignature() {
    return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
}

// A whole chunk: length, type, data, CRC.
inline void appendChunk(Bytes& png, std::string_view type, std::span<const std::uint8_t> data) {
    appendBigEndian(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = png.size();
    png.insert(png.end(), type.begin(), type.end());
    png.insert(png.end(), data.begin(), data.end());
    const auto crc = crc32(0, &png[typeAt], static_cast<uInt>(png.size() - typeAt));
    appendBigEndian(png, static_cast<std::uint32_t>(crc));
}

// The start of a chunk whose length field says `claimed` and after which only `data` follows: the file
// ends inside it.
inline void appendClaim(Bytes& png, std::string_view type, std::uint32_t claimed, std::span<const std::uint8_t> data) {
    appendBigEndian(png, claimed);
    png.insert(png.end(), type.begin(), type.end());
    png.insert(png.end(), data.begin(), data.end());
}

inline Bytes headerData(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth = 8,
                        std::uint8_t colorType = PNG_COLOR_TYPE_RGBA) {
    Bytes data;
    appendBigEndian(data, width);
    appendBigEndian(data, height);
    data.insert(data.end(), {bitDepth, colorType, 0, 0, 0});
    return data;
}

inline Bytes pngStart(std::uint32_t width, std::uint32_t height) {
    Bytes png = pngSignature();
    appendChunk(png, "IHDR", headerData(width, height));
    return png;
}

inline Bytes withEnd(Bytes png) {
    appendChunk(png, "IEND", {});
    return png;
}

// A zlib stream that inflates to `count` zero bytes, at deflate's best ratio of about a thousand to one,
// built without deflating them all: once the window holds zeros, one flushed segment of a mebibyte of
// zeros decodes the same wherever it stands, so it is repeated, and the checksum of zeros is written
// out directly.
inline Bytes deflatedZeros(std::uint64_t count) {
    constexpr std::uint32_t kSegment = 1u << 20;
    std::vector<Bytef> zeros(kSegment);
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    std::vector<Bytef> buffer(deflateBound(&stream, kSegment) + 64);
    const auto flushed = [&](std::uint64_t length) {
        stream.next_in = zeros.data();
        stream.avail_in = static_cast<uInt>(length);
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(buffer.size());
        deflate(&stream, Z_SYNC_FLUSH);
        return Bytes(buffer.data(), stream.next_out);
    };
    const std::uint64_t first = std::min<std::uint64_t>(count, kSegment);
    Bytes out = flushed(first);
    const Bytes segment = flushed(kSegment);
    for (std::uint64_t i = 0; i < (count - first) / kSegment; ++i)
        out.insert(out.end(), segment.begin(), segment.end());
    const Bytes rest = flushed((count - first) % kSegment);
    out.insert(out.end(), rest.begin(), rest.end());
    deflateEnd(&stream);
    out.insert(out.end(), {0x03, 0x00});                                          // an empty final block
    appendBigEndian(out, static_cast<std::uint32_t>((count % 65521) << 16 | 1));  // Adler-32 of zeros
    return out;
}

// 141 bytes: a 1 × 1 picture with a text chunk that says it holds 2 GB.
inline Bytes hugeChunkLength() {
    Bytes png = pngStart(1, 1);
    Bytes data(141 - png.size() - 8, 'x');
    std::ranges::copy(std::string_view("Comment"), data.begin());
    data[7] = 0;
    appendClaim(png, "tEXt", 0x7FFF'FFF0u, data);
    return png;
}

// About a megabyte of image data that inflates to `inflated` bytes, under a header of the given size.
inline Bytes inflationBomb(std::uint32_t width, std::uint32_t height, std::uint64_t inflated) {
    Bytes png = pngStart(width, height);
    appendChunk(png, "IDAT", deflatedZeros(inflated));
    return withEnd(std::move(png));
}

// A header of `width` × `height` over a few rows' worth of data.
inline Bytes hugeHeader(std::uint32_t width, std::uint32_t height) {
    Bytes png = pngStart(width, height);
    appendChunk(png, "IDAT", deflatedZeros(1u << 16));
    return withEnd(std::move(png));
}

// A 1 × 1 picture with an ancillary chunk of type `type` that says it holds 1 GB; its first bytes are a
// keyword and the start of a compressed text or profile.
inline Bytes hugeAncillary(std::string_view type) {
    Bytes png = pngStart(1, 1);
    Bytes data = {'n', 'a', 'm', 'e', 0, 0};
    const Bytes stream = deflatedZeros(1u << 20);
    data.insert(data.end(), stream.begin(), stream.begin() + 64);
    appendClaim(png, type, 1u << 30, data);
    return png;
}

// A 100 × 100 animation whose control chunk says it has a million frames; it holds one.
inline Bytes manyFrames() {
    Bytes png = pngStart(100, 100);
    Bytes control;
    appendBigEndian(control, 1'000'000);  // frames
    appendBigEndian(control, 0);          // plays: for ever
    appendChunk(png, "acTL", control);
    Bytes frame;
    for (const std::uint32_t field : {0u, 100u, 100u, 0u, 0u}) appendBigEndian(frame, field);  // sequence, size, place
    frame.insert(frame.end(), {0, 1, 0, 10, 0, 0});  // 1/10 s, no disposal, no blending
    appendChunk(png, "fcTL", frame);
    appendChunk(png, "IDAT", deflatedZeros(100 * (1 + 100 * 4)));
    return withEnd(std::move(png));
}

}  // namespace brindle::testing
