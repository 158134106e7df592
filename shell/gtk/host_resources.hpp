#pragma once
// Resources compiled into the host at build time.

#include <span>
#include <string_view>

namespace brindle {

// The 32 x 32 window icon as RGBA pixels (4096 bytes), rendered from the logo (icons/CMakeLists.txt).
std::span<const unsigned char, 4096> windowIconRgba();

// The bridge script injected into the app's own top frame, in an isolated world.
std::string_view bridgeScript();

}  // namespace brindle
