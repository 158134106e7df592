#pragma once
// Every amount and hour count of the application is rounded, combined and written here. Nothing in this
// file reads the process locale: an invoice made on a German or Arabic desktop carries the same bytes as
// one made under "C".

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brindle {

// Rounds the exact binary value of x to `digits` decimals (a currency's minor unit: 0 for yen, 2 for cents, 3
// for fils), exact ties away from zero, and returns the double nearest to that decimal value.
[[nodiscard]] double roundToMinorUnits(double x, int digits);
// The same to two decimals. Every hour count, and every amount of a currency with cents, is rounded with this.
[[nodiscard]] double roundToCents(double x);

// The value rounded to `digits` decimals, written with exactly that many and a full stop, no grouping:
// "1234.50" for 2, "1235" for 0. A value that rounds to zero is written unsigned.
[[nodiscard]] std::string decimalText(double amount, int digits);

// The value rounded to cents with exactly two decimals and a full stop, no grouping: "1234.50", "-200.00".
// A value that rounds to zero is written unsigned.
[[nodiscard]] std::string centsText(double dollars);

// The invoicing form: "$1234.50", "$-200.00".
[[nodiscard]] std::string moneyText(double dollars);
// A deducted deposit: "-$500.00".
[[nodiscard]] std::string depositText(double dollars);
// The summary form, US English with thousands commas: "$1,234.50", "-$350.00".
[[nodiscard]] std::string formatDollars(double amount);

// Hours in their shortest decimal form: "0.25", "1", "2.5".
[[nodiscard]] std::string hoursText(double hours);
// The hours of a count of quarter-hour entries with two decimals: "7.25", "0.00".
[[nodiscard]] std::string quarterHoursText(std::size_t entries);

// The part of a project's stored deposit that can be deducted: negative, non-finite and missing deposits
// deduct nothing, and a deposit is deducted in whole minor units of its currency (cents unless told).
[[nodiscard]] double usableDeposit(std::optional<double> stored, int digits = 2);

// What a project's time is worth after its deposit: hours × rate − deposit, unrounded.
[[nodiscard]] double chargeOf(double hours, double rate, double deposit);

// Each exact amount to whole cents such that together they make `total` to the cent: every amount is
// rounded down to cents, then the cents left over go one by one to the amounts with the largest
// remainders, ties to the earlier one. No amount moves by a cent or more from its exact value. When the
// total cannot be reached that way (an amount that is no number), each amount is just rounded.
[[nodiscard]] std::vector<double> splitToCents(double total, std::span<const double> exact);
// The same in a currency's minor unit of `digits` decimals.
[[nodiscard]] std::vector<double> splitToMinorUnits(double total, std::span<const double> exact, int digits);

}  // namespace brindle
