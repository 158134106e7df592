#pragma once

namespace brindle {

// Rounds the exact binary value of x to two decimals, exact ties away from zero, and returns the
// double nearest to that two-decimal value. Every amount and hour count is rounded with this.
double roundToCents(double x);

}  // namespace brindle
