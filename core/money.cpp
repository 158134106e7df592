#include "core/money.hpp"

#include "core/json_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace brindle {
namespace {

// Wide enough for the largest double written in full: 309 digits before the point.
using NumberBuffer = std::array<char, 400>;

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

// The exact binary value with `decimals` places, as printf would write it in the "C" locale (ties to even).
std::string fixedText(double value, int decimals) {
    NumberBuffer buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    return std::string(buffer.data(), error == std::errc{} ? end : buffer.data());
}

std::int64_t wholeCents(double roundedDollars) {
    return std::llround(roundedDollars * 100);
}

}  // namespace

double roundToCents(double x) {
    if (!std::isfinite(x)) return x;
    const double magnitude = std::fabs(x);
    std::string rounded;
    if (isExactTie(magnitude)) {
        rounded = fixedText(magnitude, 3);  // exact: q/8 has three decimals
        rounded.pop_back();
        rounded = addOneCent(rounded);
    } else {
        rounded = fixedText(magnitude, 2);
    }
    double result = 0;
    std::from_chars(rounded.data(), rounded.data() + rounded.size(), result);
    return std::signbit(x) ? -result : result;
}

std::string centsText(double dollars) {
    double rounded = roundToCents(dollars);
    if (rounded == 0) rounded = 0;  // "-0.00" is not an amount anyone owes
    // The rounded double lies far within half a cent of its two-decimal value, so two decimals print exactly
    // that value.
    return fixedText(rounded, 2);
}

std::string moneyText(double dollars) {
    return "$" + centsText(dollars);
}

std::string depositText(double dollars) {
    return "-$" + centsText(dollars);
}

std::string formatDollars(double amount) {
    const double rounded = roundToCents(amount);
    // Negative zero is no debt: -0.001 reads $0.00.
    const std::string sign = rounded < 0 ? "-$" : "$";
    if (std::isinf(rounded)) return sign + "∞";
    const std::string digits = centsText(std::fabs(rounded));
    const std::size_t point = digits.find('.');
    std::string grouped;
    for (std::size_t i = 0; i < point; ++i) {
        if (i > 0 && (point - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return sign + grouped + digits.substr(point);
}

std::string hoursText(double hours) {
    return numberText(hours);
}

std::string quarterHoursText(std::size_t entries) {
    // Quarter-hours never need rounding: whole hours and 00, 25, 50 or 75.
    static constexpr const char* kQuarters[] = {".00", ".25", ".50", ".75"};
    return std::to_string(entries / 4) + kQuarters[entries % 4];
}

double usableDeposit(std::optional<double> stored) {
    if (!stored || !std::isfinite(*stored) || *stored <= 0) return 0;
    return roundToCents(*stored);
}

double chargeOf(double hours, double rate, double deposit) {
    return hours * rate - deposit;
}

std::vector<double> splitToCents(double total, std::span<const double> exact) {
    std::vector<double> amounts(exact.size());
    std::ranges::transform(exact, amounts.begin(), roundToCents);
    const double target = roundToCents(total);
    const bool reachable = std::isfinite(target) && std::fabs(target) < 1e13 &&
                           std::ranges::all_of(exact, [](double x) { return std::isfinite(x) && std::fabs(x) < 1e13; });
    if (!reachable) return amounts;

    std::vector<std::int64_t> cents(exact.size());
    std::vector<double> remainders(exact.size());
    for (std::size_t i = 0; i < exact.size(); ++i) {
        // The rounded amount is the floor unless it lies above the exact value.
        cents[i] = wholeCents(amounts[i]) - (amounts[i] > exact[i] ? 1 : 0);
        remainders[i] = exact[i] * 100 - static_cast<double>(cents[i]);
    }
    const std::int64_t leftOver = wholeCents(target) - std::reduce(cents.begin(), cents.end(), std::int64_t{0});
    if (leftOver < 0 || leftOver > static_cast<std::int64_t>(exact.size())) return amounts;

    std::vector<std::size_t> order(exact.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) { return remainders[a] > remainders[b]; });
    for (std::size_t i = 0; i < static_cast<std::size_t>(leftOver); ++i) ++cents[order[i]];
    for (std::size_t i = 0; i < exact.size(); ++i) amounts[i] = static_cast<double>(cents[i]) / 100;
    return amounts;
}

}  // namespace brindle
