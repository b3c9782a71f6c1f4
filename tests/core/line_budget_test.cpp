// The line budget's reloads in integers against the floating-point sums they stand
// for, over every budget the run loop can hand them.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/line_budget.h"
#include "core/run_loop.h"

namespace marlin {
namespace {

// The budgets either reload can see. Both happen only at 0 or below. A pass costs
// at most 15 cycles (the count the register reset leaves; the opcode tables hold at
// most 6), so a pacing window ends with its budget in [-14, 0]. The line budget is
// set to 1 on entry, with a whole window of 16384 cycles ahead, and to at least 260
// at each window end, when the next window has 16384 + (0 down to -14) cycles; until
// the window after that ends it loses at most that window's cycles plus one pass's
// overshoot of 14, and gains at each LY step. The lowest it reaches, with the LCD off
// for a whole window after entry (LY then stands still and nothing reloads it), is
// 1 - 16384 - 14. The range checked reaches well below both.
constexpr int32_t kLowestBudget = -(kPacingWindowCycles + 15) * 4;

TEST(LineBudget, IntegerReloadsEqualTheFloatingPointSumsForEveryReachableBudget) {
    for (int32_t budget = kLowestBudget; budget <= 0; ++budget) {
        ASSERT_EQ(budgetAfterLine(budget), static_cast<int32_t>(budget + 1.714453125)) << budget;
        ASSERT_EQ(budgetAfterWindow(budget), static_cast<int32_t>(budget + 274.3125)) << budget;
    }
}

}  // namespace
}  // namespace marlin
