/*
 * Checks the assembler through assemble, which turns source text into one contiguous image of
 * bytes from the given origin, or from $0000 when none is given as the org test shows, and reports
 * refusals as AssemblyError carrying the source line. A table pins each instruction form to its
 * opcode bytes; the other tests cover labels in both directions, expressions, org and ds padding,
 * and the text and line of each error. Every case calls assemble afresh, so no state passes
 * between cases.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/assembler.h"

namespace marlin {
namespace {

using Bytes = std::vector<uint8_t>;

// One source line and the bytes it must give, compared as whole vectors, so a wrong length fails
// as surely as a wrong byte.
struct Encoding {
    const char* source;
    Bytes bytes;
};

// One row per form, with the first and last value of each bit field, checked
// against the published opcode map.
// clang-format off
const Encoding kEncodings[] = {
    {"nop", {0x00}}, {"stop", {0x10, 0x00}}, {"halt", {0x76}}, {"di", {0xF3}}, {"ei", {0xFB}},
    {"daa", {0x27}}, {"cpl", {0x2F}}, {"scf", {0x37}}, {"ccf", {0x3F}},
    {"rlca", {0x07}}, {"rrca", {0x0F}}, {"rla", {0x17}}, {"rra", {0x1F}},
    {"ret", {0xC9}}, {"reti", {0xD9}},
    // 8-bit loads
    {"ld b,b", {0x40}}, {"ld b,a", {0x47}}, {"ld a,b", {0x78}}, {"LD A,A", {0x7F}},
    {"ld h,(hl)", {0x66}}, {"ld (hl),b", {0x70}}, {"ld (hl),a", {0x77}}, {"ld a,(hl)", {0x7E}},
    {"ld b,$12", {0x06, 0x12}}, {"ld (hl),$FF", {0x36, 0xFF}}, {"ld a,-1", {0x3E, 0xFF}},
    {"ld (bc),a", {0x02}}, {"ld (de),a", {0x12}}, {"ld a,(bc)", {0x0A}}, {"ld a,(de)", {0x1A}},
    {"ld (hl+),a", {0x22}}, {"ld (hli),a", {0x22}}, {"ldi (hl),a", {0x22}}, {"ld a,(hl+)", {0x2A}},
    {"ld (hl-),a", {0x32}}, {"ld ( HL- ), A", {0x32}}, {"ldd a,(hl)", {0x3A}}, {"ld a,(hld)", {0x3A}},
    {"ld (c),a", {0xE2}}, {"ld ($FF00+c),a", {0xE2}}, {"ldh (c),a", {0xE2}}, {"ld a,(c)", {0xF2}},
    {"ldh ($44),a", {0xE0, 0x44}}, {"ldh ($FF44),a", {0xE0, 0x44}}, {"ldh a,($ff04)", {0xF0, 0x04}},
    {"ld ($C123),a", {0xEA, 0x23, 0xC1}}, {"ld a,($FF44)", {0xFA, 0x44, 0xFF}},
    // 16-bit loads and the stack
    {"ld bc,$1234", {0x01, 0x34, 0x12}}, {"ld sp,$FFFE", {0x31, 0xFE, 0xFF}},
    {"ld ($C000),sp", {0x08, 0x00, 0xC0}}, {"ld sp,hl", {0xF9}},
    {"ld hl,sp+5", {0xF8, 0x05}}, {"ld hl,sp-128", {0xF8, 0x80}}, {"ldhl sp,-2", {0xF8, 0xFE}},
    {"push bc", {0xC5}}, {"push af", {0xF5}}, {"pop de", {0xD1}}, {"pop af", {0xF1}},
    // arithmetic
    {"inc b", {0x04}}, {"inc (hl)", {0x34}}, {"inc a", {0x3C}}, {"dec c", {0x0D}}, {"dec (hl)", {0x35}},
    {"inc bc", {0x03}}, {"inc sp", {0x33}}, {"dec de", {0x1B}}, {"dec sp", {0x3B}},
    {"add hl,bc", {0x09}}, {"add hl,sp", {0x39}}, {"add sp,-1", {0xE8, 0xFF}}, {"add sp,127", {0xE8, 0x7F}},
    {"add a,b", {0x80}}, {"add b", {0x80}}, {"adc a,(hl)", {0x8E}}, {"sub a", {0x97}}, {"sub a,c", {0x91}},
    {"sbc a,d", {0x9A}}, {"and e", {0xA3}}, {"xor a", {0xAF}}, {"or h", {0xB4}}, {"cp l", {0xBD}},
    {"add a,$10", {0xC6, 0x10}}, {"adc $10", {0xCE, 0x10}}, {"sub 1", {0xD6, 0x01}}, {"sbc a,2", {0xDE, 0x02}},
    {"and $0F", {0xE6, 0x0F}}, {"xor $FF", {0xEE, 0xFF}}, {"or %1000_0001", {0xF6, 0x81}}, {"cp 'A'", {0xFE, 0x41}},
    // transfers of control
    {"jp $0150", {0xC3, 0x50, 0x01}}, {"jp nz,$0150", {0xC2, 0x50, 0x01}}, {"jp c,$0150", {0xDA, 0x50, 0x01}},
    {"jp (hl)", {0xE9}}, {"jp hl", {0xE9}},
    {"call $4000", {0xCD, 0x00, 0x40}}, {"call z,$4000", {0xCC, 0x00, 0x40}}, {"call nc,$4000", {0xD4, 0x00, 0x40}},
    {"ret nz", {0xC0}}, {"ret c", {0xD8}},
    {"rst $00", {0xC7}}, {"rst $38", {0xFF}}, {"rst 8", {0xCF}},
    {"jr $", {0x18, 0xFE}}, {"jr nz,$+2", {0x20, 0x00}}, {"jr c,$+129", {0x38, 0x7F}}, {"jr z,$-126", {0x28, 0x80}},
};
// clang-format on

TEST(Assembler, EncodesEveryFormAsTheOpcodeMapSays) {
    // Each row is assembled alone at $C000, which only the jr rows depend on: $ is the row's own
    // address and the offset counts from the byte after the jr, so "jr $" is $C000 - $C002 = -2 =
    // $FE and "jr z,$-126" is -126 - 2 = -128 = $80.
    for (const Encoding& row : kEncodings) {
        EXPECT_EQ(assemble(row.source, 0xC000), row.bytes) << row.source;
    }
}

TEST(Assembler, ResolvesLabelsBothWaysAndLocalLabelsPerScope) {
    // start is $0100, so jr forward jumps from $0102 to $0104, offset 2; first.loop is $0107 and
    // the jr nz at $0108 goes back 3 from $010A ($FD); the .loop after second is a separate label
    // at $010A, reached by its full name in the dw line.
    const Bytes bytes = assemble(R"(
        start:  jr forward          ; $0100: 18 02
                nop
                nop
        forward:
                call start          ; $0104
        first:
        .loop:  dec b
                jr nz,.loop         ; back to first.loop
        second:
        .loop:  jr .loop            ; its own .loop
                dw first.loop, second.loop
    )",
                                 0x0100);
    const Bytes expected = {0x18, 0x02, 0x00, 0x00, 0xCD, 0x00, 0x01, 0x05,
                            0x20, 0xFD, 0x18, 0xFE, 0x07, 0x01, 0x0A, 0x01};
    EXPECT_EQ(bytes, expected);
}

TEST(Assembler, EvaluatesNumbersConstantsAndExpressions) {
    // With the default origin, the data takes 26 bytes, so end is $001A and later, though defined
    // above it, is $001B; BASE + WIDTH is $9814, giving $14 and $98, and 7 / 2 gives 3 because
    // division truncates.
    const Bytes bytes = assemble(R"(
        WIDTH   equ 20
        BASE:   equ $9800
        later   equ end + 1             ; a constant may name a label further down
                db $FF, 0xFF, %0101, 0b11, 255, 'c', "Hi"
                db WIDTH * 2 + 1, (1 + 2) * 3, 7 / 2, 7 % 4, 1 << 4, $F0 >> 4, $F0 & $3C, $F0 | 1, $FF ^ $0F, ~0 & $FF
                db low(BASE + WIDTH), high(BASE + WIDTH), -1, -(2 - 5)
                dw BASE, later
        end:
    )");
    const Bytes expected = {0xFF, 0xFF, 0x05, 0x03, 0xFF, 'c',  'H',  'i',               //
                            41,   9,    3,    3,    16,   0x0F, 0x30, 0xF1, 0xF0, 0xFF,  //
                            0x14, 0x98, 0xFF, 0x03,                                      //
                            0x00, 0x98, 0x1B, 0x00};
    EXPECT_EQ(bytes, expected);
}

// The result is padded so that index equals address: db 1 at 0, the two $AA at 1 and 2, ds 1 puts
// a 0 at 3, and org $0008 zero-fills 4 to 7 before the 2.
TEST(Assembler, OrgAndDsPlaceBytesAndFillGaps) {
    const Bytes bytes = assemble(R"(
                db 1
                ds 2, $AA
                ds 1
                org $0008
                db 2
    )");
    EXPECT_EQ(bytes, (Bytes{0x01, 0xAA, 0xAA, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}));
}

// A source that must be refused, the line the error must name, and a piece its message must
// contain.
struct BadSource {
    const char* source;
    int line;
    const char* says;  // part of the message
};

TEST(Assembler, RejectsBadInputWithTheLineNumber) {
    const BadSource cases[] = {
        {"nop\nfrobnicate a", 2, "unknown instruction 'frobnicate'"},
        {"ld a,(bc+1)", 1, "register 'bc'"},
        {"ld (hl),(hl)", 1, "does not exist"},
        {"ld bc,a", 1, "does not take the operands 'bc, a'"},
        {"ld a,256", 1, "does not fit in a byte"},
        {"add sp,128", 1, "signed byte"},
        {"ldh ($FE00),a", 1, "high page"},
        {"rst $39", 1, "rst goes to"},
        {"\n\nstart: jr far\n ds 200\nfar:", 3, "jr to $00CA is 200 bytes away"},
        {"jp nowhere", 1, "undefined symbol 'nowhere'"},
        {"x: nop\nx: nop", 2, "'x' is already defined"},
        {".loop: nop", 1, "has no label before it"},
        {"hl: nop", 1, "register name"},
        {"db 1/0", 1, "division by zero"},
        {"db \"open", 1, "unterminated string"},
        {"db (1+2", 1, "missing ')'"},
        {"ds later\nlater:", 1, "must not depend on labels further down"},
        {"db 1\norg 0\ndb 2", 3, "overwrites the byte already assembled at $0000"},
        {"org $FFFF\ndb 1, 2", 2, "runs past $FFFF"},
        {"ld a,", 1, "empty operand"},
        {"db $1G", 1, "bad digit 'G'"},
    };
    for (const BadSource& bad : cases) {
        try {
            assemble(bad.source);
            // Reached only when nothing was thrown; ADD_FAILURE records it and the loop carries on
            // with the next case, while an exception of another type escapes the catch and ends
            // the test.
            ADD_FAILURE() << "accepted: " << bad.source;
        } catch (const AssemblyError& error) {
            EXPECT_EQ(error.line(), bad.line) << bad.source;
            EXPECT_NE(std::string(error.what()).find(bad.says), std::string::npos)
                << bad.source << " -> " << error.what();
            // rfind from position 0 can only match at the start, so the message must begin with
            // "line N: ", not merely contain it.
            EXPECT_EQ(std::string(error.what()).rfind("line " + std::to_string(bad.line) + ": ", 0), 0u)
                << error.what();
        }
    }
}

}  // namespace
}  // namespace marlin
