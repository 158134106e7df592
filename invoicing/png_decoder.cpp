#include "invoicing/png_decoder.hpp"

#include <glib.h>
#include <png.h>
#include <time.h>

#include <algorithm>
#include <csetjmp>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace brindle {
namespace {

constexpr std::size_t kChannels = 4;

// One row of decoded RGBA pixels: `count` of them, the first at column `x0`, then every `xStep`
// columns (an interlaced file delivers its rows in seven sparse passes).
struct PixelRun {
    std::uint32_t y;
    const png_byte* rgba;
    std::uint32_t count, x0, xStep;
};

// Pictures that fit are kept pixel for pixel, colours as they are.
class CopySink {
public:
    CopySink(std::uint32_t width, std::uint32_t height)
        : width_(width), height_(height), rgba_(std::size_t{width} * height * kChannels) {}

    void add(const PixelRun& run) {
        for (std::uint32_t i = 0; i < run.count; ++i) {
            const std::size_t at = std::size_t{run.y} * width_ + run.x0 + std::size_t{i} * run.xStep;
            std::copy_n(run.rgba + i * kChannels, kChannels, &rgba_[at * kChannels]);
        }
    }

    RasterImage finish() const {
        const std::size_t count = std::size_t{width_} * height_;
        RasterImage image{width_, height_, std::vector<std::uint8_t>(count * 3), {}};
        bool opaque = true;
        for (std::size_t i = 0; i < count; ++i) {
            std::copy_n(&rgba_[i * kChannels], 3, &image.rgb[i * 3]);
            opaque = opaque && rgba_[i * kChannels + 3] == 255;
        }
        if (!opaque) {
            image.alpha.resize(count);
            for (std::size_t i = 0; i < count; ++i) image.alpha[i] = rgba_[i * kChannels + 3];
        }
        return image;
    }

private:
    std::uint32_t width_, height_;
    std::vector<std::uint8_t> rgba_;
};

// Larger pictures are averaged into the smaller one as their rows arrive: each target pixel sums
// the source pixels of its area, colours weighted by their alpha so that transparent pixels do not
// darken the edges.
class ShrinkSink {
public:
    ShrinkSink(std::uint32_t sourceWidth, std::uint32_t sourceHeight, std::uint32_t maxSide) {
        const double scale = static_cast<double>(maxSide) / std::max(sourceWidth, sourceHeight);
        const auto scaled = [&](std::uint32_t length) {
            return std::clamp<std::uint32_t>(static_cast<std::uint32_t>(length * scale + 0.5), 1, length);
        };
        width_ = scaled(sourceWidth);
        height_ = scaled(sourceHeight);
        columnTarget_ = targetsOf(sourceWidth, width_);
        rowTarget_ = targetsOf(sourceHeight, height_);
        sums_.resize(std::size_t{width_} * height_ * kChannels);
        counts_.resize(std::size_t{width_} * height_);
    }

    void add(const PixelRun& run) {
        std::uint64_t* rowSums = &sums_[std::size_t{rowTarget_[run.y]} * width_ * kChannels];
        std::uint32_t* rowCounts = &counts_[std::size_t{rowTarget_[run.y]} * width_];
        const png_byte* pixel = run.rgba;
        for (std::uint32_t i = 0, x = run.x0; i < run.count; ++i, x += run.xStep, pixel += kChannels) {
            const std::uint32_t target = columnTarget_[x];
            const std::uint64_t alpha = pixel[3];
            std::uint64_t* sum = rowSums + std::size_t{target} * kChannels;
            sum[0] += pixel[0] * alpha, sum[1] += pixel[1] * alpha, sum[2] += pixel[2] * alpha, sum[3] += alpha;
            ++rowCounts[target];
        }
    }

    RasterImage finish() const {
        const std::size_t count = std::size_t{width_} * height_;
        RasterImage image{width_, height_, std::vector<std::uint8_t>(count * 3), std::vector<std::uint8_t>(count)};
        bool opaque = true;
        for (std::size_t at = 0; at < count; ++at) {
            const std::uint64_t* sum = &sums_[at * kChannels];
            // Floating-point reciprocals: integer divisions here cost more than all the sums.
            const double alpha = static_cast<double>(sum[3]);
            const double perAlpha = alpha > 0 ? 1 / alpha : 0;
            for (std::size_t c = 0; c < 3; ++c) {
                image.rgb[at * 3 + c] = static_cast<std::uint8_t>(static_cast<double>(sum[c]) * perAlpha + 0.5);
            }
            image.alpha[at] = static_cast<std::uint8_t>(alpha / std::max<std::uint32_t>(counts_[at], 1) + 0.5);
            opaque = opaque && image.alpha[at] == 255;
        }
        if (opaque) image.alpha.clear();
        return image;
    }

private:
    // Source pixel i lies in target pixel i × target / source: spans of equal length, give or take one.
    static std::vector<std::uint32_t> targetsOf(std::uint32_t sourceLength, std::uint32_t targetLength) {
        std::vector<std::uint32_t> targets(sourceLength);
        for (std::uint32_t i = 0; i < sourceLength; ++i) {
            targets[i] = static_cast<std::uint32_t>(std::uint64_t{i} * targetLength / sourceLength);
        }
        return targets;
    }

    std::uint32_t width_ = 0, height_ = 0;
    std::vector<std::uint32_t> columnTarget_, rowTarget_;
    std::vector<std::uint64_t> sums_;
    std::vector<std::uint32_t> counts_;
};

std::chrono::nanoseconds threadCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// libpng's read state over bytes in memory. Its errors jump back to the setjmp of the function
// that called into it, so those functions keep no C++ objects of their own.
class PngReader {
public:
    PngReader(std::span<const std::uint8_t> bytes, std::chrono::nanoseconds cpuTime)
        : bytes_(bytes), deadline_(threadCpuTime() + cpuTime) {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngReader::fail, &PngReader::ignore);
        if (png_) info_ = png_create_info_struct(png_);
        if (!info_) return;
        png_set_read_fn(png_, this, &PngReader::read);
        // Profiles, texts and the rest are skipped unread: only the palette and its transparency
        // change the pixels asked for, and nothing of a chunk skipped is inflated or held.
        png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
    ~PngReader() { png_destroy_read_struct(&png_, &info_, nullptr); }

    // Reads the header and asks for 8-bit RGBA rows whatever the file holds.
    bool readHeader() {
        if (!info_) return false;
        if (setjmp(png_jmpbuf(png_))) return false;
        png_read_info(png_, info_);
        png_set_expand(png_);
        png_set_scale_16(png_);
        png_set_gray_to_rgb(png_);
        png_set_add_alpha(png_, 0xff, PNG_FILLER_AFTER);
        png_read_update_info(png_, info_);
        return png_get_rowbytes(png_, info_) == std::size_t{width()} * kChannels;
    }

    std::uint32_t width() const { return png_get_image_width(png_, info_); }
    PngFault fault() const { return timedOut_ ? PngFault::TooSlow : PngFault::Damaged; }
    std::uint32_t height() const { return png_get_image_height(png_, info_); }

    // Hands every row to the sink; `row` holds one whole row. An interlaced file comes as seven
    // passes, each a smaller picture of every so many rows and columns.
    template <typename Sink>
    bool readPixels(Sink& sink, png_byte* row) {
        if (setjmp(png_jmpbuf(png_))) return false;
        const bool interlaced = png_get_interlace_type(png_, info_) == PNG_INTERLACE_ADAM7;
        for (const PngPass& pass :
             interlaced ? std::span<const PngPass>(kAdam7Passes) : std::span<const PngPass>(kWholePicture)) {
            const std::uint32_t columns = pass.count(width(), pass.x0, pass.xStep);
            const std::uint32_t rows = pass.count(height(), pass.y0, pass.yStep);
            if (rows == 0 || columns == 0) continue;  // libpng skips empty passes too
            for (std::uint32_t r = 0; r < rows; ++r) {
                png_read_row(png_, row, nullptr);
                sink.add(PixelRun{pass.y0 + r * pass.yStep, row, columns, pass.x0, pass.xStep});
            }
        }
        return true;
    }

private:
    [[noreturn]] static void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
    static void ignore(png_structp, png_const_charp) {}
    // libpng reads the image data a few kilobytes at a time, which inflate to at most a few megabytes:
    // the time is looked at often enough here.
    static void read(png_structp png, png_bytep data, std::size_t length) {
        auto* self = static_cast<PngReader*>(png_get_io_ptr(png));
        if (threadCpuTime() > self->deadline_) {
            self->timedOut_ = true;
            png_error(png, "too slow");
        }
        if (self->bytes_.size() - self->offset_ < length) png_error(png, "truncated");
        std::copy_n(self->bytes_.data() + self->offset_, length, data);
        self->offset_ += length;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t offset_ = 0;
    std::chrono::nanoseconds deadline_;
    bool timedOut_ = false;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

template <typename Sink>
std::expected<RasterImage, PngFault> decodeInto(PngReader& reader, Sink sink) {
    std::vector<png_byte> row(std::size_t{reader.width()} * kChannels);
    if (!reader.readPixels(sink, row.data())) return std::unexpected(reader.fault());
    return sink.finish();
}

}  // namespace

std::expected<RasterImage, PngFault> decodePng(std::span<const std::uint8_t> bytes, std::uint32_t maxSide,
                                               std::chrono::nanoseconds cpuTime) {
    if (const auto scanned = scanPng(bytes); !scanned) return std::unexpected(scanned.error());
    PngReader reader(bytes, cpuTime);
    if (!reader.readHeader()) return std::unexpected(reader.fault());
    const std::uint32_t width = reader.width(), height = reader.height();
    if (width > maxSide || height > maxSide) return decodeInto(reader, ShrinkSink(width, height, maxSide));
    return decodeInto(reader, CopySink(width, height));
}

std::expected<RasterImage, PngFault> decodePngDataUrl(std::string_view dataUrl, std::uint32_t maxSide,
                                                      std::chrono::nanoseconds cpuTime) {
    constexpr std::string_view kMarker = ";base64,";
    const auto marker = dataUrl.find(kMarker);
    if (!dataUrl.starts_with("data:") || marker == std::string_view::npos) return std::unexpected(PngFault::Damaged);
    const std::string base64(dataUrl.substr(marker + kMarker.size()));
    gsize length = 0;
    const std::unique_ptr<guchar, decltype(&g_free)> bytes(g_base64_decode(base64.c_str(), &length), g_free);
    return decodePng(std::span<const std::uint8_t>(bytes.get(), length), maxSide, cpuTime);
}

}  // namespace brindle
