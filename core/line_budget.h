// The line budget's two reloads. Each adds a cycle count with a fraction to a budget
// that is 0 or negative and truncates toward zero: LY advances after about 1.71
// cycles, and restarts after a pacing window with about 274.31 cycles to go.
#pragma once

#include <cstdint>

namespace marlin {

// budget + whole + a fraction strictly between 0 and 1, truncated toward zero: the
// whole sum where it is 0 or above, one more below 0, where truncation rounds up.
// The same results as the floating-point sum, in integers: a conversion to floating
// point and back on nearly every pass costs more than the rest of the pass's
// bookkeeping (tests/core/line_budget_test.cpp checks every budget the loop can reach).
constexpr int32_t truncatedSum(int32_t budget, int32_t whole) {
    const int32_t sum = budget + whole;
    return sum < 0 ? sum + 1 : sum;
}

// Line budget + 1.714453125 once LY has used up its budget.
constexpr int32_t budgetAfterLine(int32_t budget) { return truncatedSum(budget, 1); }

// Pacing budget + 274.3125 at the end of a pacing window.
constexpr int32_t budgetAfterWindow(int32_t pacingBudget) { return truncatedSum(pacingBudget, 274); }

}  // namespace marlin
