// The opcode tables checked by the rules they follow, so a slip in one grid cell shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/opcode_tables.h"
#include "undefined_opcodes.h"

namespace marlin {
namespace {

// Holds the undefined opcodes as a set for comparison against whole-table scans.
const std::set<int> kUndefined(std::begin(testing::kUndefinedOpcodes), std::end(testing::kUndefinedOpcodes));

// Besides the undefined opcodes, exactly these seven have length 0: the absolute jumps and the
// 0xCB prefix.
TEST(OpcodeTables, ZeroLengthOnlyForAbsoluteJumpsThePrefixAndUndefinedOpcodes) {
    std::set<int> expected = kUndefined;
    expected.insert({0xC2, 0xC3, 0xCA, 0xD2, 0xDA, 0xE9, 0xCB});
    std::set<int> zeroLength;
    for (int op = 0; op < 256; ++op) {
        if (kLengths[op] == 0) zeroLength.insert(op);
    }
    EXPECT_EQ(zeroLength, expected);
}

TEST(OpcodeTables, UndefinedOpcodesTakeNoCyclesAndEveryOtherTakesSome) {
    for (int op = 0; op < 256; ++op) {
        // An opcode takes zero cycles if and only if it is undefined.
        EXPECT_EQ(kCycles[op] == 0, kUndefined.count(op) == 1) << std::hex << op;
        EXPECT_LE(kCycles[op], 6) << std::hex << op;
        EXPECT_LE(kLengths[op], 3) << std::hex << op;
    }
    EXPECT_EQ(kCycles[0xCB], 1);
}

TEST(OpcodeTables, RegisterBlocksCostOneCycleAndTwoThroughHL) {
    for (int op = 0x40; op <= 0xBF; ++op) {
        // Opcodes whose low three bits are 6 read (hl), 0x70-0x77 store to it, and 0x76 is HALT.
        // So 0x46 and 0x70 cost 2, while 0x76 and 0x41 cost 1.
        const bool readsHL = (op & 7) == 6 && op != 0x76;
        const bool writesHL = op >= 0x70 && op <= 0x77 && op != 0x76;
        EXPECT_EQ(kCycles[op], readsHL || writesHL ? 2 : 1) << std::hex << op;
        EXPECT_EQ(kLengths[op], 1) << std::hex << op;
    }
}

TEST(OpcodeTables, CbPageCostsTwoAndMoreThroughHL) {
    for (int op = 0; op < 256; ++op) {
        const bool throughHL = (op & 7) == 6;
        const bool bitTest = op >= 0x40 && op <= 0x7F;
        // On the CB page, (hl) operations cost 4, except the bit tests 0x40-0x7F, which cost 3.
        // For example, 0x46 costs 3 and 0xC6 costs 4.
        EXPECT_EQ(kCbCycles[op], !throughHL ? 2 : bitTest ? 3 : 4) << std::hex << op;
    }
}

TEST(OpcodeTables, ConditionalTransfersShareTheirRowsCounts) {
    // The four conditions of each family sit in one row and cost the same when taken.
    const int families[][4] = {
        {0x20, 0x28, 0x30, 0x38}, {0xC2, 0xCA, 0xD2, 0xDA}, {0xC4, 0xCC, 0xD4, 0xDC}, {0xC0, 0xC8, 0xD0, 0xD8}};
    const int taken[] = {3, 4, 6, 5};
    // The families, in order, are relative jumps, absolute jumps (length 0, as above), calls and
    // returns.
    const int length[] = {2, 0, 3, 1};
    for (int family = 0; family < 4; ++family) {
        for (int op : families[family]) {
            EXPECT_EQ(kCycles[op], taken[family]) << std::hex << op;
            EXPECT_EQ(kLengths[op], length[family]) << std::hex << op;
        }
    }
}

}  // namespace
}  // namespace marlin
