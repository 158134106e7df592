#pragma once
// The stored logo as invoices place it: decoded, scaled and compressed on first use, then kept for
// every later invoice until the stored logo changes. One logo is kept, the last one asked for.

#include "invoicing/box_layout.hpp"
#include "invoicing/png_decoder.hpp"
#include "invoicing/raster_image.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

namespace brindle {

// Pixels kept of a larger logo: 288 dpi across its 100-point box. More only makes every invoice
// slower to draw and larger, for detail that a logo of that size does not show.
inline constexpr std::uint32_t kInvoiceLogoPixels = 400;

class LogoCache {
public:
    // Reads a "data:image/png;base64," URL into a picture no larger than `maxSide` on either side.
    using Decoder = std::function<std::optional<RasterImage>(std::string_view dataUrl, std::uint32_t maxSide)>;

    explicit LogoCache(Decoder decode = decodePngDataUrl);

    // The picture of the logo in `dataUrl`, with no picture when the stored bytes are none. The
    // logo is known by its text, so a replaced logo is prepared afresh and the same one restored
    // from a backup is not. Safe to call from any thread: a second caller waits for the first
    // one's preparing rather than doing it again.
    [[nodiscard]] ImageContent prepared(std::string_view dataUrl);

private:
    // A 64-bit hash and the length: two logos that a user stores in turn do not meet by chance.
    struct Key {
        std::size_t length = 0;
        std::size_t hash = 0;
        bool operator==(const Key&) const = default;
    };

    Decoder decode_;
    std::mutex mutex_;
    std::optional<Key> key_;
    ImageContent logo_;
};

}  // namespace brindle
