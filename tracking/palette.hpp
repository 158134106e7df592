#pragma once
// The ten project colour names; each stands for a scale of shades that the page's styles define.

#include <algorithm>
#include <array>
#include <string_view>

namespace brindle {

inline constexpr std::array<std::string_view, 10> projectColors = {"red",  "blue",   "green", "yellow", "purple",
                                                                   "pink", "indigo", "teal",  "orange", "cyan"};

// Stored colours reach the page's styles only when they are one of the palette names.
[[nodiscard]] inline bool isProjectColor(std::string_view name) {
    return std::ranges::find(projectColors, name) != projectColors.end();
}

}  // namespace brindle
