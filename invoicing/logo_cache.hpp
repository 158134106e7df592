#pragma once
// The stored logo as invoices place it: decoded, scaled and compressed on first use, then kept for
// every later invoice until the stored logo changes. One logo is kept, the last one asked for.
// Preparing a logo can take seconds: it is done on a worker thread, never on the main one.

#include "invoicing/box_layout.hpp"
#include "invoicing/png_decoder.hpp"
#include "invoicing/raster_image.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace brindle {

// Pixels kept of a larger logo: 288 dpi across its 100-point box. More only makes every invoice
// slower to draw and larger, for detail that a logo of that size does not show.
inline constexpr std::uint32_t kInvoiceLogoPixels = 400;

// The logo as the invoice draws it; with no picture, why the invoice goes without it.
struct PreparedLogo : ImageContent {
    std::optional<PngFault> leftOut;
};

class LogoCache {
public:
    // Reads a "data:image/png;base64," URL into a picture no larger than `maxSide` on either side.
    using Decoder =
        std::function<std::expected<RasterImage, PngFault>(std::string_view dataUrl, std::uint32_t maxSide)>;

    explicit LogoCache(Decoder decode = [](std::string_view dataUrl, std::uint32_t maxSide) {
        return decodePngDataUrl(dataUrl, maxSide);
    });

    // The picture of the logo in `dataUrl`, with no picture when the stored bytes are none. The
    // logo is known by its text, so a replaced logo is prepared afresh and the same one restored
    // from a backup is not. Safe to call from any thread: a second caller waits for the first
    // one's preparing rather than doing it again.
    [[nodiscard]] PreparedLogo prepared(std::string_view dataUrl);

private:
    Decoder decode_;
    std::mutex mutex_;
    // The whole text, not a digest of it: comparing a logo's few dozen kilobytes costs microseconds, and
    // no two logos can ever be taken for one another.
    std::optional<std::string> dataUrl_;
    PreparedLogo logo_;
};

}  // namespace brindle
