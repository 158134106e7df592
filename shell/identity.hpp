#pragma once
// The application's identity, compiled in.

#include <string_view>

namespace brindle::identity {

inline constexpr std::string_view productName = "Brindle Zevuvid Udevova";
inline constexpr std::string_view version = "1.0.2";
// Names the application to the system: the store, web view data and log folders carry it.
inline constexpr std::string_view identifier = "com.brindle.udevova";

}  // namespace brindle::identity
