/*
 * Recognises an instruction by trying the rows of a fixed table of forms for its mnemonic in table
 * order, after classifying each written operand once. Register, pair and condition operands yield
 * their position in a fixed name list, which is shifted into its bit field and ORed into the row's
 * base opcode; value operands are only recognised here and encoded later by the caller. The first
 * row that fits wins, so row order decides between forms an operand could fit in several ways.
 */
#include "asm_forms.h"

#include <algorithm>

#include "asm_source.h"

namespace marlin::assembly {

// The text must not be empty; splitOperands refuses empty operands before they reach here.
Operand classify(std::string_view text) {
    Operand op{text, squeezed(text), false, {}};
    if (text.front() == '(' && text.back() == ')') {
        // "(1+2)*3" starts and ends with parentheses that are not a pair.
        std::size_t close = std::string_view::npos;
        // Finds the ')' at depth 1 that closes the first '(', ignoring parentheses in quotes; the
        // operand is indirect only when that is the last character, as in "(hl)" with its close at
        // index 3.
        scanUnquoted(text, [&](std::size_t i, int depth) {
            if (text[i] != ')' || depth != 1) return false;
            close = i;
            return true;
        });
        if (close == text.size() - 1) {
            op.indirect = true;
            // The inner text is trimmed: "( label+1 )" gives "label+1".
            op.inner = trimmed(text.substr(1, text.size() - 2));
        }
    }
    return op;
}

namespace {

using enum Pattern;

// The eight operations on A, whose "a," is optional: "add a,b" and "add b" alike.
constexpr std::string_view kAccumulatorOperations[] = {"add", "adc", "sub", "sbc", "and", "xor", "or", "cp"};

// Laid out by hand: grouped by kind, one line a family.
// clang-format off
constexpr Form kForms[] = {
    // no operands
    {"nop", 0x00}, {"stop", 0x10}, {"halt", 0x76}, {"di", 0xF3}, {"ei", 0xFB},
    {"daa", 0x27}, {"cpl", 0x2F}, {"scf", 0x37}, {"ccf", 0x3F},
    {"rlca", 0x07}, {"rrca", 0x0F}, {"rla", 0x17}, {"rra", 0x1F},
    {"ret", 0xC9}, {"reti", 0xD9},

    // 8-bit loads
    {"ld", 0x40, Reg8High, Reg8Low},   // all of 0x40-0x7F but halt
    {"ld", 0x06, Reg8High, Byte},
    {"ld", 0x02, AtBC, A}, {"ld", 0x12, AtDE, A}, {"ld", 0x0A, A, AtBC}, {"ld", 0x1A, A, AtDE},
    {"ld", 0x22, AtHLIncrement, A}, {"ld", 0x32, AtHLDecrement, A},
    {"ld", 0x2A, A, AtHLIncrement}, {"ld", 0x3A, A, AtHLDecrement},
    {"ldi", 0x22, AtHL, A}, {"ldi", 0x2A, A, AtHL}, {"ldd", 0x32, AtHL, A}, {"ldd", 0x3A, A, AtHL},
    {"ld", 0xE2, AtC, A}, {"ld", 0xF2, A, AtC}, {"ldh", 0xE2, AtC, A}, {"ldh", 0xF2, A, AtC},
    {"ldh", 0xE0, AtHighPage, A}, {"ldh", 0xF0, A, AtHighPage},
    {"ld", 0xEA, AtWord, A}, {"ld", 0xFA, A, AtWord},

    // 16-bit loads and the stack
    {"ld", 0x01, Pair, Word}, {"ld", 0x08, AtWord, SP}, {"ld", 0xF9, SP, HL},
    {"ld", 0xF8, HL, StackPlus}, {"ldhl", 0xF8, SP, Signed},
    {"push", 0xC5, StackPair}, {"pop", 0xC1, StackPair},

    // increments, decrements, 16-bit additions
    {"inc", 0x04, Reg8High}, {"dec", 0x05, Reg8High}, {"inc", 0x03, Pair}, {"dec", 0x0B, Pair},
    {"add", 0x09, HL, Pair}, {"add", 0xE8, SP, Signed},

    // A op r, A op n
    {"add", 0x80, Reg8Low}, {"adc", 0x88, Reg8Low}, {"sub", 0x90, Reg8Low}, {"sbc", 0x98, Reg8Low},
    {"and", 0xA0, Reg8Low}, {"xor", 0xA8, Reg8Low}, {"or", 0xB0, Reg8Low}, {"cp", 0xB8, Reg8Low},
    {"add", 0xC6, Byte}, {"adc", 0xCE, Byte}, {"sub", 0xD6, Byte}, {"sbc", 0xDE, Byte},
    {"and", 0xE6, Byte}, {"xor", 0xEE, Byte}, {"or", 0xF6, Byte}, {"cp", 0xFE, Byte},

    // transfers of control
    {"jr", 0x18, Relative}, {"jr", 0x20, Condition, Relative},
    {"jp", 0xC3, Word}, {"jp", 0xC2, Condition, Word}, {"jp", 0xE9, HL}, {"jp", 0xE9, AtHL},
    {"call", 0xCD, Word}, {"call", 0xC4, Condition, Word},
    {"ret", 0xC0, Condition},
    {"rst", 0xC7, Vector},
};
// clang-format on

bool isFixedIndirect(std::string_view word) {
    // Indirect spellings with a fixed meaning; anything else in parentheses is taken as a memory
    // address, so "(hl)" never matches AtWord.
    return isOneOf(word,
                   {"(bc)", "(de)", "(hl)", "(hl+)", "(hli)", "(hl-)", "(hld)", "(c)", "($ff00+c)", "(0xff00+c)"});
}

bool isStackPlus(const Operand& op) {
    // Works on the squeezed spelling, so "SP + 4" counts as "sp+4".
    return !op.indirect && (op.word.starts_with("sp+") || op.word.starts_with("sp-"));
}

bool isValue(const Operand& op) {
    // A value is any operand that is not indirect, a register or condition name, sp±e or a string,
    // so "jp (label)" does not fit Word.
    return !op.indirect && !isReserved(op.word) && !isStackPlus(op) && op.text.front() != '"';
}

// Whether `op` fits `pattern`; for the bit-field patterns `code` receives the field's value.
bool matches(Pattern pattern, const Operand& op, unsigned& code) {
    // Reset so that patterns without a field leave 0, and ORing 0 leaves the opcode unchanged.
    code = 0;
    int index = -1;
    switch (pattern) {
    case None: return false;
    case A: return op.word == "a";
    case HL: return op.word == "hl";
    case SP: return op.word == "sp";
    case AtBC: return op.word == "(bc)";
    case AtDE: return op.word == "(de)";
    case AtHL: return op.word == "(hl)";
    case AtHLIncrement: return isOneOf(op.word, {"(hl+)", "(hli)"});
    case AtHLDecrement: return isOneOf(op.word, {"(hl-)", "(hld)"});
    case AtC: return isOneOf(op.word, {"(c)", "($ff00+c)", "(0xff00+c)"});
    case Reg8Low:
    // b c d e h l (hl) a have codes 0..7: "ld d,(hl)" gives 0x40 | 2<<3 | 6 = 0x56.
    case Reg8High: index = indexIn(op.word, {"b", "c", "d", "e", "h", "l", "(hl)", "a"}); break;
    // "ld de,nn" gives 0x01 | 1<<4 = 0x11.
    case Pair: index = indexIn(op.word, {"bc", "de", "hl", "sp"}); break;
    case StackPair: index = indexIn(op.word, {"bc", "de", "hl", "af"}); break;
    // "jr c,e" gives 0x20 | 3<<3 = 0x38.
    case Condition: index = indexIn(op.word, {"nz", "z", "nc", "c"}); break;
    case Vector:
    case Byte:
    case Word:
    case Signed:
    // Size and range are checked only when the caller encodes the value, so "ld a,300" fits the
    // Byte form here.
    case Relative: return isValue(op);
    case AtWord:
    // AtWord and AtHighPage accept the same operands; the mnemonic decides, ld taking (nn) and ldh
    // (n).
    case AtHighPage: return op.indirect && !isFixedIndirect(op.word);
    case StackPlus: return isStackPlus(op);
    }
    if (index < 0) return false;
    code = static_cast<unsigned>(index);
    return true;
}

// Reg8Low stays at bit 0; Vector also gets no shift and its code is 0, its target being added by
// the caller.
unsigned fieldShift(Pattern pattern) {
    switch (pattern) {
    case Reg8High:
    case Condition: return 3;
    case Pair:
    case StackPair: return 4;
    default: return 0;
    }
}

}  // namespace

Instruction matchInstruction(const std::string& mnemonic, const std::vector<std::string_view>& parts) {
    std::vector<Operand> operands;
    for (std::string_view part : parts) operands.push_back(classify(part));
    const bool onAccumulator = std::find(std::begin(kAccumulatorOperations), std::end(kAccumulatorOperations),
                                         mnemonic) != std::end(kAccumulatorOperations);
    // For the eight A operations an explicit "a," is dropped, so "add a,b" and "add b" fit the
    // same one-operand row, while "add hl,bc" keeps both operands and fits the 0x09 row; a lone
    // "add a" is kept.
    if (onAccumulator && operands.size() == 2 && operands[0].word == "a") operands.erase(operands.begin());

    // Tells an unknown mnemonic apart from a known one given operands no row takes.
    bool known = false;
    for (const Form& form : kForms) {
        if (form.mnemonic != mnemonic) continue;
        known = true;
        const Pattern patterns[] = {form.first, form.second};
        const std::size_t count = (form.first != None) + (form.second != None);
        if (count != operands.size()) continue;
        unsigned opcode = form.opcode;
        bool fits = true;
        // Stops at the first pattern that fails; the partly built opcode is then dropped by the
        // continue below.
        for (std::size_t i = 0; i < count && fits; ++i) {
            unsigned code = 0;
            fits = matches(patterns[i], operands[i], code);
            opcode |= code << fieldShift(patterns[i]);
        }
        if (!fits) continue;
        // Both register fields at 6 give 0x40 | 6<<3 | 6 = 0x76, which is halt.
        if (opcode == 0x76 && mnemonic == "ld") fail("ld (hl),(hl) does not exist");
        // The form pointer points into the static table, so it stays valid after this returns.
        return {&form, static_cast<uint8_t>(opcode), std::move(operands)};
    }
    if (!known) fail("unknown instruction '" + mnemonic + "'");
    std::string list;
    // The operands are listed as written, for the error message.
    for (std::string_view part : parts) list += (list.empty() ? "" : ", ") + std::string(part);
    fail(mnemonic + " does not take the operands '" + list + "'");
}

}  // namespace marlin::assembly
