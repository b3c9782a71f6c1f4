// The instruction forms of the SM83's main opcode page: which operands each
// mnemonic takes, how an operand is recognised, and which bit fields of the opcode
// the register, pair and condition operands fill.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace marlin::assembly {

struct Operand {
    std::string_view text;   // as written, trimmed
    std::string word;        // lower case without blanks, for register patterns
    bool indirect = false;   // wrapped as a whole in parentheses: "(hl)", "(label+1)"
    std::string_view inner;  // the text inside those parentheses
};

// Reads an operand as written: its pattern spelling and whether it is indirect.
Operand classify(std::string_view text);

// What an operand position of a form accepts.
// clang-format off
enum class Pattern : uint8_t {
    None,
    // fixed operands
    A, HL, SP, AtBC, AtDE, AtHL, AtHLIncrement, AtHLDecrement, AtC,
    // operands encoded in the opcode's bit fields
    Reg8Low,     // b c d e h l (hl) a in bits 2-0
    Reg8High,    // the same in bits 5-3
    Pair,        // bc de hl sp in bits 5-4
    StackPair,   // bc de hl af in bits 5-4
    Condition,   // nz z nc c in bits 4-3
    Vector,      // rst target, added to the opcode
    // values in the bytes after the opcode
    Byte,        // n, -128..255
    Word,        // nn, little-endian
    Signed,      // e, -128..127
    Relative,    // a jr target, stored as the distance from the next instruction
    AtWord,      // (nn)
    AtHighPage,  // (n) or ($FF00+n) of ldh
    StackPlus,   // sp+e or sp-e
};
// clang-format on

struct Form {
    std::string_view mnemonic;
    uint8_t opcode;
    Pattern first = Pattern::None;
    Pattern second = Pattern::None;
};

// An instruction recognised: the form it fits and its opcode with the operands'
// bit fields filled in.
struct Instruction {
    const Form* form;
    uint8_t opcode;
    std::vector<Operand> operands;  // "add a,b" keeps only b, as its form lists it
};

// Finds the form of `mnemonic` (lower case) that `parts`, the operands as written,
// fit; a fault names an unknown mnemonic or operands that no form takes.
Instruction matchInstruction(const std::string& mnemonic, const std::vector<std::string_view>& parts);

}  // namespace marlin::assembly
