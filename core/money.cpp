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

// An exact tie one place past `digits` decimals means 10^digits·|x| = n + 1/2. A double is a fraction over a
// power of two, so that is |x| = q / 2^(digits + 1) with q odd: 5^digits must divide n + 1/2's odd numerator.
bool isExactTie(double magnitude, int digits) {
    const double scaled = std::ldexp(magnitude, digits + 1);
    return std::isfinite(scaled) && std::fmod(scaled, 2.0) == 1.0;
}

// "12.34" + 0.01 on the decimal text (or "12" + 1), so no binary arithmetic can disturb the digits.
std::string addOneUnit(std::string digits) {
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

double unitsPerWhole(int digits) {
    double scale = 1;
    for (int i = 0; i < digits; ++i) scale *= 10;
    return scale;
}

}  // namespace

double roundToMinorUnits(double x, int digits) {
    if (!std::isfinite(x)) return x;
    const double magnitude = std::fabs(x);
    std::string rounded;
    if (isExactTie(magnitude, digits)) {
        rounded = fixedText(magnitude, digits + 1);  // exact: q / 2^(digits + 1) has digits + 1 decimals
        rounded.pop_back();
        if (rounded.ends_with('.')) rounded.pop_back();
        rounded = addOneUnit(rounded);
    } else {
        rounded = fixedText(magnitude, digits);
    }
    double result = 0;
    std::from_chars(rounded.data(), rounded.data() + rounded.size(), result);
    return std::signbit(x) ? -result : result;
}

double roundToCents(double x) {
    return roundToMinorUnits(x, 2);
}

std::string decimalText(double amount, int digits) {
    double rounded = roundToMinorUnits(amount, digits);
    if (rounded == 0) rounded = 0;  // "-0.00" is not an amount anyone owes
    // The rounded double lies far within half a minor unit of its decimal value, so `digits` decimals print
    // exactly that value.
    return fixedText(rounded, digits);
}

std::string centsText(double dollars) {
    return decimalText(dollars, 2);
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

double usableDeposit(std::optional<double> stored, int digits) {
    if (!stored || !std::isfinite(*stored) || *stored <= 0) return 0;
    return roundToMinorUnits(*stored, digits);
}

double chargeOf(double hours, double rate, double deposit) {
    return hours * rate - deposit;
}

std::vector<double> splitToMinorUnits(double total, std::span<const double> exact, int digits) {
    std::vector<double> amounts(exact.size());
    std::ranges::transform(exact, amounts.begin(), [digits](double x) { return roundToMinorUnits(x, digits); });
    const double target = roundToMinorUnits(total, digits);
    // Beyond this many minor units a double no longer holds every whole unit and its fraction exactly.
    const double scale = unitsPerWhole(digits);
    const double most = 1e15 / scale;
    const bool reachable =
        std::isfinite(target) && std::fabs(target) < most &&
        std::ranges::all_of(exact, [most](double x) { return std::isfinite(x) && std::fabs(x) < most; });
    if (!reachable) return amounts;

    const auto wholeUnits = [scale](double rounded) { return std::llround(rounded * scale); };
    std::vector<std::int64_t> units(exact.size());
    std::vector<double> remainders(exact.size());
    for (std::size_t i = 0; i < exact.size(); ++i) {
        // The rounded amount is the floor unless it lies above the exact value.
        units[i] = wholeUnits(amounts[i]) - (amounts[i] > exact[i] ? 1 : 0);
        remainders[i] = exact[i] * scale - static_cast<double>(units[i]);
    }
    const std::int64_t leftOver = wholeUnits(target) - std::reduce(units.begin(), units.end(), std::int64_t{0});
    if (leftOver < 0 || leftOver > static_cast<std::int64_t>(exact.size())) return amounts;

    std::vector<std::size_t> order(exact.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) { return remainders[a] > remainders[b]; });
    for (std::size_t i = 0; i < static_cast<std::size_t>(leftOver); ++i) ++units[order[i]];
    for (std::size_t i = 0; i < exact.size(); ++i) amounts[i] = static_cast<double>(units[i]) / scale;
    return amounts;
}

std::vector<double> splitToCents(double total, std::span<const double> exact) {
    return splitToMinorUnits(total, exact, 2);
}

}  // namespace brindle
