#include "core/rounding.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace brindle {
namespace {

// An exact tie at the third decimal means 100·|x| = n + 1/2, i.e. |x| = q/8 with q odd.
bool isExactTie(double magnitude) {
    const double eighths = magnitude * 8.0;
    return std::isfinite(eighths) && std::fmod(eighths, 2.0) == 1.0;
}

// "12.34" + 0.01 on the decimal text, so no binary arithmetic can disturb the digits.
std::string addOneCent(std::string digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it == '.') continue;
        if (*it != '9') {
            ++*it;
            return digits;
        }
        *it = '0';
    }
    return "1" + digits;
}

}  // namespace

double roundToCents(double x) {
    if (!std::isfinite(x)) return x;
    const double magnitude = std::fabs(x);
    // glibc prints the exact binary value, so "%.2f" is correct except that it sends ties to even.
    char text[400];
    std::string rounded;
    if (isExactTie(magnitude)) {
        std::snprintf(text, sizeof text, "%.3f", magnitude);  // exact: q/8 has three decimals
        rounded = text;
        rounded.pop_back();
        rounded = addOneCent(rounded);
    } else {
        std::snprintf(text, sizeof text, "%.2f", magnitude);
        rounded = text;
    }
    const double result = std::strtod(rounded.c_str(), nullptr);
    return std::signbit(x) ? -result : result;
}

}  // namespace brindle
