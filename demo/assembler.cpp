// Two passes over the source: the first learns every label's address (each form of
// an instruction has a fixed size, so no value is needed for that), the second
// evaluates the operands and writes the bytes. Reading the source, expressions and
// the instruction forms have files of their own (asm_source, asm_expression, asm_forms).
#include "assembler.h"

#include <unordered_set>

#include "asm_expression.h"
#include "asm_forms.h"
#include "asm_source.h"

namespace marlin {

// The message carries the source line the fault was reported for, ahead of the fault's own text.
AssemblyError::AssemblyError(int line, const std::string& message)
    : std::runtime_error("line " + std::to_string(line) + ": " + message), line_(line) {}

namespace {

using namespace assembly;
using enum Pattern;

// Holds all state of one assembly. run resets the per-pass state each pass but keeps symbols_ and
// declared_, so the second pass sees every name the first defined, including labels further down.
class Assembler {
public:
    explicit Assembler(uint16_t origin) : origin_(origin) {}

    std::vector<uint8_t> run(std::string_view source) {
        // Both passes run the same statement code; pass_ decides whether unknown values are
        // allowed and whether duplicate names are checked.
        for (pass_ = 1; pass_ <= 2; ++pass_) {
            here_ = origin_;
            scope_.clear();
            // The first pass's bytes, with 0 for unknown values, are thrown away here; only the
            // second pass's image is returned.
            image_.clear();
            filled_.clear();
            int lineNumber = 0;
            std::size_t start = 0;
            // The <= makes text after the last newline a statement too; a source ending in '\n'
            // gives one empty extra line, which statement ignores.
            while (start <= source.size()) {
                std::size_t end = source.find('\n', start);
                if (end == std::string_view::npos) end = source.size();
                ++lineNumber;
                try {
                    statement(source.substr(start, end - start));
                } catch (const Fault& fault) {
                    // Faults from any depth are tagged with the line counted here and end both
                    // passes at once.
                    throw AssemblyError(lineNumber, fault.message);
                }
                start = end + 1;
            }
        }
        return image_;
    }

private:
    void statement(std::string_view line) {
        std::string_view rest = trimmed(withoutComment(line));
        if (rest.empty()) return;
        // The address `$` stands for and jr distances measure from.
        statementStart_ = here_;

        std::size_t nameLength = 0;
        if (isSymbolStart(rest.front())) {
            while (nameLength < rest.size() && isSymbolChar(rest[nameLength])) ++nameLength;
        }
        std::string_view label;
        // A label is a name followed directly by ':'; "name :" with a blank before the colon is
        // not a label.
        if (nameLength > 0 && nameLength < rest.size() && rest[nameLength] == ':') {
            label = rest.substr(0, nameLength);
            rest = trimmed(rest.substr(nameLength + 1));
        }

        const auto [word, operands] = firstWord(rest);
        const std::string keyword = lowered(word);
        // A first word that is a whole name may begin "name equ value"; when the second word is
        // not equ, the name goes on as a mnemonic, so "nop" still reaches instruction.
        if (label.empty() && nameLength == word.size() && nameLength > 0) {  // name equ value
            const auto [second, value] = firstWord(operands);
            if (lowered(second) == "equ") return defineConstant(word, value);
        }
        // "name: equ value" defines a constant, and the name is then not defined as an address.
        if (keyword == "equ") {
            if (label.empty()) fail("equ needs a name before it");
            return defineConstant(label, operands);
        }
        // Defined before the directive, so "start: db 1" gives start the address of that byte.
        if (!label.empty()) defineLabel(label);
        if (rest.empty()) return;

        const std::vector<std::string_view> parts = splitOperands(operands);
        if (keyword == "db") return defineBytes(parts);
        if (keyword == "dw") return defineWords(parts);
        if (keyword == "ds") return reserve(parts);
        if (keyword == "org") return setOrigin(parts);
        // Anything else is an instruction, its mnemonic compared in lower case.
        instruction(keyword, parts);
    }

    // ---- symbols ----

    std::string qualified(std::string_view name) const {
        // Names are case-sensitive: only the reserved check lowers them.
        if (name.front() != '.') return std::string(name);
        if (scope_.empty()) fail("local label '" + std::string(name) + "' has no label before it");
        return scope_ + std::string(name);
    }

    void define(const std::string& name, int64_t value) {
        if (isReserved(lowered(name))) fail("'" + name + "' is a register name");
        // Duplicates are checked in the first pass only; the second defines every name again with
        // the same spelling and would always collide.
        if (pass_ == 1 && !declared_.insert(name).second) fail("'" + name + "' is already defined");
        // In the second pass this overwrites the first pass's address, which matches because every
        // form has a fixed size.
        symbols_[name] = value;
    }

    void defineLabel(std::string_view name) {
        const std::string full = qualified(name);
        // A global label opens the scope for the '.' names after it; local labels leave it as it
        // is.
        if (name.front() != '.') scope_ = full;
        define(full, here_);
    }

    void defineConstant(std::string_view name, std::string_view text) {
        const std::string full = qualified(name);
        const Value value = evaluate(text);
        // A constant that refers further down is only declared now; until the second pass any use
        // of it is unknown, so org or a ds count built on it fails.
        if (pass_ == 1 && !value.known) {  // refers further down: settled in the second pass
            if (!declared_.insert(full).second) fail("'" + full + "' is already defined");
            return;
        }
        if (pass_ == 2) {
            symbols_[full] = value.number;
            return;
        }
        define(full, value.number);
    }

    Value evaluate(std::string_view text) const {
        // mustResolve is set only in the second pass.
        return evaluateExpression(text, symbols_, scope_, statementStart_, pass_ == 2);
    }

    // A value that must be known when the first pass reaches it, because it moves addresses.
    int64_t evaluateNow(std::string_view text, std::string_view what) const {
        const Value value = evaluate(text);
        if (!value.known) fail(std::string(what) + " must not depend on labels further down");
        return value.number;
    }

    // ---- output ----

    void emit(uint8_t byte) {
        // here_ is 32-bit, so it can reach 0x10000 after the last byte; writing there fails
        // instead of wrapping to 0.
        if (here_ > 0xFFFF) fail("code runs past $FFFF");
        // org never goes below origin_, so the offset does not underflow.
        const std::size_t offset = here_ - origin_;
        // Growing fills the skipped bytes with 0 and marks them unfilled, so a later org can still
        // write them.
        if (offset >= image_.size()) {
            image_.resize(offset + 1, 0x00);
            filled_.resize(offset + 1, false);
        }
        // A byte may be written once per pass; an org back over bytes already emitted fails here.
        if (filled_[offset]) fail("overwrites the byte already assembled at " + addressText(here_));
        image_[offset] = byte;
        filled_[offset] = true;
        ++here_;
    }

    void emitWord(uint16_t word) {
        // Little-endian: low byte first.
        emit(static_cast<uint8_t>(word));
        emit(static_cast<uint8_t>(word >> 8));
    }

    // What a value written in the source may be, and where an error says it does not fit.
    struct Range {
        int64_t low, high;
        std::string_view where;
    };
    // -128..255 lets signed and unsigned spellings both fit: -1 and 255 both store $FF.
    static constexpr Range kByte{-128, 255, "in a byte"};
    static constexpr Range kSigned{-128, 127, "in a signed byte (-128..127)"};
    static constexpr Range kWord{-32768, 0xFFFF, "in a word"};
    static constexpr Range kAddress{0, 0xFFFF, "in the address space"};
    static constexpr Range kHighPage{0, 0xFF, "in the high page ($FF00-$FFFF)"};

    static void checkRange(const Value& value, const Range& range) {
        // An unknown value skips the check; the second pass checks it once known.
        if (value.known && (value.number < range.low || value.number > range.high)) {
            fail(hexText(value.number) + " (" + std::to_string(value.number) + ") does not fit " +
                 std::string(range.where));
        }
    }

    // `text` evaluated, checked against `range` and stored as T (negative values in two's
    // complement); a value not known yet in the first pass is 0.
    template <typename T> T valueIn(std::string_view text, const Range& range) const {
        const Value value = evaluate(text);
        checkRange(value, range);
        // The cast wraps modulo 2^8 or 2^16, so -2 in a byte stores $FE.
        return static_cast<T>(value.number);
    }

    // ---- directives ----

    void defineBytes(const std::vector<std::string_view>& parts) {
        if (parts.empty()) fail("db needs at least one value");
        for (std::string_view part : parts) {
            if (part.front() == '"') {
                // Each string character becomes one byte; other operands are one byte each.
                for (char c : stringLiteral(part)) emit(static_cast<uint8_t>(c));
            } else {
                emit(valueIn<uint8_t>(part, kByte));
            }
        }
    }

    void defineWords(const std::vector<std::string_view>& parts) {
        if (parts.empty()) fail("dw needs at least one value");
        for (std::string_view part : parts) emitWord(valueIn<uint16_t>(part, kWord));
    }

    void reserve(const std::vector<std::string_view>& parts) {
        if (parts.empty() || parts.size() > 2) fail("ds takes a count and an optional fill byte");
        const int64_t count = evaluateNow(parts[0], "the count of ds");
        // The count is checked against the room left: at $FFF0, "ds 16" ends exactly at $10000 and
        // passes, "ds 17" fails.
        if (count < 0 || here_ + count > 0x10000) fail("ds " + std::to_string(count) + " runs past $FFFF");
        // A fill value not known in the first pass is 0, which does not change the size.
        const uint8_t fill = parts.size() == 2 ? valueIn<uint8_t>(parts[1], kByte) : 0x00;
        for (int64_t i = 0; i < count; ++i) emit(fill);
    }

    void setOrigin(const std::vector<std::string_view>& parts) {
        if (parts.size() != 1) fail("org takes one address");
        const int64_t address = evaluateNow(parts[0], "the address of org");
        // org may move back only as far as the origin; moving back over bytes already emitted is
        // caught by emit.
        if (address < origin_ || address > 0xFFFF) {
            fail("org " + hexText(address) + " lies outside " + addressText(origin_) + "-$FFFF");
        }
        here_ = static_cast<uint32_t>(address);
    }

    // ---- instructions ----

    void instruction(const std::string& mnemonic, const std::vector<std::string_view>& parts) {
        const Instruction found = matchInstruction(mnemonic, parts);
        encode(*found.form, found.opcode, found.operands);
    }

    void encode(const Form& form, uint8_t opcode, const std::vector<Operand>& operands) {
        const Pattern patterns[] = {form.first, form.second};
        // rst's target is added to the base 0xC7 rather than shifted: rst $18 gives 0xDF. An
        // unknown target in the first pass adds 0, keeping the size.
        if (form.first == Vector) {
            const Value target = evaluate(operands[0].text);
            if (target.known && (target.number < 0 || target.number > 0x38 || target.number % 8 != 0)) {
                fail("rst goes to $00, $08, ... $38, not " + hexText(target.number));
            }
            opcode = static_cast<uint8_t>(opcode + target.number);
        }
        emit(opcode);
        // patterns[i] lines up with operands[i] because matchInstruction has already dropped the
        // optional "a".
        for (std::size_t i = 0; i < operands.size(); ++i) operand(patterns[i], operands[i]);
        if (form.opcode == 0x10) emit(0x00);  // STOP is two bytes long; the second is 0
    }

    void operand(Pattern pattern, const Operand& op) {
        switch (pattern) {
        case Byte: emit(valueIn<uint8_t>(op.text, kByte)); break;
        case Signed: emit(valueIn<uint8_t>(op.text, kSigned)); break;
        // "sp-4" evaluates "-4" and stores $FC; "sp+4" evaluates "+4".
        case StackPlus: emit(valueIn<uint8_t>(op.text.substr(2), kSigned)); break;  // "sp" dropped, the sign kept
        case Word: emitWord(valueIn<uint16_t>(op.text, kWord)); break;
        case AtWord: emitWord(valueIn<uint16_t>(op.inner, kAddress)); break;
        case AtHighPage: {
            Value value = evaluate(op.inner);
            // Both the full address and the offset are accepted: ($FF40) and ($40) both store $40,
            // while ($1234) fails the range check.
            if (value.known && value.number >= 0xFF00 && value.number <= 0xFFFF) value.number -= 0xFF00;
            checkRange(value, kHighPage);
            emit(static_cast<uint8_t>(value.number));
            break;
        }
        case Relative: {
            // The distance counts from the byte after the two-byte jr: a jr at $0150 to $0150
            // stores -2 ($FE).
            const uint16_t target = valueIn<uint16_t>(op.text, kAddress);
            const int64_t distance = int64_t{target} - (statementStart_ + 2);
            // Checked in the second pass only; a forward target is 0 in the first pass and its
            // distance means nothing.
            if (pass_ == 2 && (distance < -128 || distance > 127)) {
                fail("jr to " + addressText(target) + " is " + std::to_string(distance) +
                     " bytes away; it reaches -128..127");
            }
            emit(static_cast<uint8_t>(distance));
            break;
        }
        default: break;  // encoded in the opcode
        }
    }

    uint16_t origin_;
    int pass_ = 1;
    uint32_t here_ = 0;            // where the next byte goes; 0x10000 once the top is filled
    uint32_t statementStart_ = 0;  // `$` in expressions
    std::string scope_;            // the latest label without a leading '.'
    Symbols symbols_;
    // Every name defined so far, kept across passes and checked for duplicates in the first pass
    // only.
    std::unordered_set<std::string> declared_;
    std::vector<uint8_t> image_;
    // Runs alongside image_, marking the bytes written in the current pass.
    std::vector<bool> filled_;
};

}  // namespace

// A fresh Assembler for each call, so symbols never carry over between sources.
std::vector<uint8_t> assemble(std::string_view source, uint16_t origin) { return Assembler(origin).run(source); }

}  // namespace marlin
