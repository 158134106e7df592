#pragma once
// What the settings tab shows of the stored logo: the picture re-encoded at the size the preview draws
// it, so that a logo of any size costs the page a few kilobytes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brindle {

// The longest side of the preview's picture: its field is at most 320 pixels wide, drawn at twice the
// density for sharp screens.
inline constexpr std::uint32_t kLogoPreviewSide = 640;

// A "data:image/png;base64," URL of the logo in `dataUrl` scaled to fit the preview, or nothing when the
// stored bytes are no picture. Safe to call off the main thread.
[[nodiscard]] std::optional<std::string> logoPreview(std::string_view dataUrl);

}  // namespace brindle
