#include "invoicing/logo_cache.hpp"

#include <memory>
#include <string_view>
#include <utility>

namespace brindle {

LogoCache::LogoCache(Decoder decode) : decode_(std::move(decode)) {}

PreparedLogo LogoCache::prepared(std::string_view dataUrl) {
    const std::scoped_lock lock(mutex_);
    if (dataUrl_ != dataUrl) {
        // A logo that cannot be decoded is remembered too: it would fail the same way every time.
        auto decoded = decode_(dataUrl, kInvoiceLogoPixels);
        logo_ = decoded ? PreparedLogo{ImageContent(std::make_shared<const RasterImage>(std::move(*decoded))), {}}
                        : PreparedLogo{ImageContent(), decoded.error()};
        dataUrl_ = std::string(dataUrl);
    }
    return logo_;
}

}  // namespace brindle
