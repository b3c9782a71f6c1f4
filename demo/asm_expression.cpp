/*
 * Evaluates an operand expression by recursive descent over a string view: one method per
 * precedence level, each calling the next tighter level and looping over its own operators so they
 * fold left. A Value carries a known flag; an unresolved name in the first pass gives an unknown
 * 0, combine makes anything built on it unknown, and the range and division checks fire only on
 * known values. Every error goes through fail, which throws, so no level returns after a syntax
 * error. Each evaluateExpression call builds a fresh parser whose only changing state is the read
 * position.
 */
#include "asm_expression.h"

#include <cctype>

#include "asm_source.h"

namespace marlin::assembly {
namespace {

// Recursive descent, lowest precedence first: | ^ & (<< >>) (+ -) (* / %) unary.
class Expression {
public:
    // Symbols and scope are held by reference, so the parser must not outlive the call that builds
    // it, as in evaluateExpression.
    Expression(std::string_view text, const Symbols& symbols, const std::string& scope, int64_t here, bool mustResolve)
        : text_(text), symbols_(symbols), scope_(scope), here_(here), mustResolve_(mustResolve) {}

    Value evaluate() {
        // A blank expression is caught here rather than reaching primary's "ends too early".
        if (trimmed(text_).empty()) fail("missing value");
        const Value value = bitOr();
        skipBlanks();
        // Text left after the lowest level is something no level accepted: "1 2" stops after 1 and
        // fails on "2".
        if (pos_ < text_.size()) fail("unexpected '" + std::string(text_.substr(pos_)) + "' in expression");
        return value;
    }

private:
    using Operation = int64_t (*)(int64_t, int64_t);

    static Value combine(Value a, Value b, Operation operation) {
        // Unknown is contagious and the operation is not run, so an unknown divisor never reaches
        // / or %.
        if (!a.known || !b.known) return {0, false};
        return {operation(a.number, b.number), true};
    }
    // Arithmetic wraps instead of overflowing, whatever the source asks for.
    static int64_t wrap(uint64_t v) { return static_cast<int64_t>(v); }

    // Lowest precedence: "a | b | c" folds as (a|b)|c.
    Value bitOr() {
        Value v = bitXor();
        while (acceptOperator("|")) v = combine(v, bitXor(), [](int64_t a, int64_t b) { return a | b; });
        return v;
    }
    Value bitXor() {
        Value v = bitAnd();
        while (acceptOperator("^")) v = combine(v, bitAnd(), [](int64_t a, int64_t b) { return a ^ b; });
        return v;
    }
    Value bitAnd() {
        Value v = shift();
        while (acceptOperator("&")) v = combine(v, shift(), [](int64_t a, int64_t b) { return a & b; });
        return v;
    }
    Value shift() {
        Value v = sum();
        for (;;) {
            // Shifts are matched as two-character tokens, so a lone '<' is no operator and fails
            // as leftover text in evaluate.
            const bool left = acceptOperator("<<");
            if (!left && !acceptOperator(">>")) return v;
            const Value count = sum();
            // A 64-bit shift by a count outside 0..63 is undefined, so a known count is checked
            // before combine runs it. The left shift is done unsigned, so bits shifted out are
            // dropped (1<<63 gives INT64_MIN); the right shift keeps the sign, so -8>>1 is -4.
            if (count.known && (count.number < 0 || count.number > 63)) fail("shift count out of range");
            v = combine(v, count,
                        left ? Operation([](int64_t a, int64_t b) { return wrap(uint64_t(a) << b); })
                             : Operation([](int64_t a, int64_t b) { return a >> b; }));
        }
    }
    Value sum() {
        Value v = product();
        for (;;) {
            if (acceptOperator("+")) {
                v = combine(v, product(), [](int64_t a, int64_t b) { return wrap(uint64_t(a) + uint64_t(b)); });
            } else if (acceptOperator("-")) {
                // Left-associative: 10-3-2 folds to (10-3)-2 = 5, each step wrapping at 64 bits.
                v = combine(v, product(), [](int64_t a, int64_t b) { return wrap(uint64_t(a) - uint64_t(b)); });
            } else {
                return v;
            }
        }
    }
    Value product() {
        Value v = unary();
        for (;;) {
            char op = 0;
            if (acceptOperator("*")) op = '*';
            else if (acceptOperator("/")) op = '/';
            else if (acceptOperator("%")) op = '%';
            else return v;
            const Value rhs = unary();
            // Only a known zero is refused; an unknown divisor in the first pass leaves the result
            // unknown, and in the second pass every name is known or has already failed.
            if (op != '*' && rhs.known && rhs.number == 0) fail("division by zero");
            if (op != '*' && rhs.known && rhs.number == -1) {  // the one quotient that could overflow
                // INT64_MIN / -1 would overflow, so x / -1 is done as a wrapped negation and x %
                // -1 as 0; 7 / -1 gives -7.
                v = combine(v, rhs,
                            op == '/' ? Operation([](int64_t a, int64_t) { return wrap(0 - uint64_t(a)); })
                                      : Operation([](int64_t, int64_t) { return int64_t{0}; }));
                continue;
            }
            // Division and remainder truncate toward zero as in C++: -7/2 is -3 and -7%2 is -1.
            v = combine(v, rhs,
                        op == '*'   ? Operation([](int64_t a, int64_t b) { return wrap(uint64_t(a) * uint64_t(b)); })
                        : op == '/' ? Operation([](int64_t a, int64_t b) { return a / b; })
                                    : Operation([](int64_t a, int64_t b) { return a % b; }));
        }
    }
    // Unary operators bind tighter than every binary one, so "-2*3" is (-2)*3 and "--5" is 5. An
    // unknown operand keeps its flag; its number is 0 then.
    Value unary() {
        if (acceptOperator("-")) {
            const Value v = unary();
            return {wrap(0 - uint64_t(v.number)), v.known};
        }
        if (acceptOperator("+")) return unary();
        if (acceptOperator("~")) {
            const Value v = unary();
            return {~v.number, v.known};
        }
        return primary();
    }
    Value primary() {
        skipBlanks();
        if (pos_ >= text_.size()) fail("expression ends too early");
        const char c = text_[pos_];
        if (c == '(') {
            ++pos_;
            const Value v = bitOr();
            expect(')');
            return v;
        }
        // '$' followed by a hex digit is a hex number ($FF00); otherwise it is the statement
        // address, so "$+2" works, while "$g" yields the address and then fails on the leftover
        // "g".
        if (c == '$') {
            ++pos_;
            if (pos_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[pos_]))) return number(16);
            return {here_, true};  // `$` alone: the address of the current statement
        }
        // As an operator '%' is only tried after an operand, so here it can only start a binary
        // number: "7 % %10" is 7 mod 2.
        if (c == '%') {
            ++pos_;
            return number(2);
        }
        if (c == '0' && pos_ + 1 < text_.size() && (text_[pos_ + 1] == 'x' || text_[pos_ + 1] == 'X')) {
            pos_ += 2;
            return number(16);
        }
        // "0b" takes the binary route only with 0 or 1 after it; otherwise the decimal reader sees
        // "0b..." and reports 'b' as a bad digit.
        if (c == '0' && pos_ + 2 < text_.size() && (text_[pos_ + 1] == 'b' || text_[pos_ + 1] == 'B') &&
            (text_[pos_ + 2] == '0' || text_[pos_ + 2] == '1')) {
            pos_ += 2;
            return number(2);
        }
        if (std::isdigit(static_cast<unsigned char>(c))) return number(10);
        if (c == '\'') return character();
        if (isSymbolStart(c)) return symbolOrFunction();
        fail("unexpected '" + std::string(text_.substr(pos_)) + "' in expression");
    }

    // Digits are read case-insensitively; '_' after the first character is skipped. A symbol
    // character that is no digit of the base is an error, so "12ab" or "%102" fails instead of
    // stopping early; any other character ends the number for the caller.
    Value number(int base) {
        const std::size_t start = pos_;
        int64_t value = 0;
        while (pos_ < text_.size()) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text_[pos_])));
            int digit = -1;
            if (c >= '0' && c <= '9') digit = c - '0';
            if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            if (c == '_' && pos_ > start) {  // digit separator: %1111_0000
                ++pos_;
                continue;
            }
            if (digit < 0 || digit >= base) {
                if (isSymbolChar(c)) fail("bad digit '" + std::string(1, text_[pos_]) + "' in number");
                break;
            }
            // Once the value exceeds 2^40 another digit is refused, long before value*16+15 could
            // overflow: in "$FFFFFFFFFFFF" the twelfth digit fails.
            if (value > (int64_t{1} << 40)) fail("number too large");
            value = value * base + digit;
            ++pos_;
        }
        // Reached with no digit read, as for "%" or "0x" with nothing after them.
        if (pos_ == start) fail("number without digits");
        return {value, true};
    }

    // Accepts one character, or a backslash and one character, between single quotes; only \n and
    // \0 are translated, so '\'' is 39.
    Value character() {
        // 'c' or '\c'
        std::size_t end = pos_ + 2;
        if (end < text_.size() && text_[pos_ + 1] == '\\') ++end;
        if (end >= text_.size() || text_[end] != '\'') fail("bad character literal");
        char c = text_[end - 1];
        if (end == pos_ + 3) c = c == 'n' ? '\n' : c == '0' ? '\0' : c;  // after a backslash
        pos_ = end + 1;
        // Going through unsigned char makes a byte above 127 give 128..255 rather than a negative
        // value.
        return {static_cast<unsigned char>(c), true};
    }

    Value symbolOrFunction() {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && isSymbolChar(text_[pos_])) ++pos_;
        const std::string_view name = text_.substr(start, pos_ - start);
        const std::string lowerName = lowered(name);
        // low and high are functions only when followed by '('; otherwise the name is looked up as
        // an ordinary symbol. high($1234) gives $12 and low($1234) gives $34.
        if (lowerName == "low" || lowerName == "high") {
            skipBlanks();
            if (pos_ < text_.size() && text_[pos_] == '(') {
                ++pos_;
                const Value v = bitOr();
                expect(')');
                return {lowerName == "low" ? v.number & 0xFF : v.number >> 8 & 0xFF, v.known};
            }
        }
        if (isReserved(lowerName)) fail("register '" + std::string(name) + "' cannot be used in an expression");
        // A name starting with '.' is local: with scope "main", ".loop" is looked up as
        // "main.loop".
        const std::string fullName = name.front() == '.' ? scope_ + std::string(name) : std::string(name);
        const auto it = symbols_.find(fullName);
        if (it != symbols_.end()) return {it->second, true};
        // In the first pass an unknown name is a forward reference and gives an unknown 0; in the
        // second it is an error.
        if (mustResolve_) fail("undefined symbol '" + std::string(name) + "'");
        return {0, false};
    }

    void skipBlanks() {
        while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
    }
    // Compares the exact spelling at the next non-blank character and consumes nothing on a
    // mismatch.
    bool acceptOperator(std::string_view op) {
        skipBlanks();
        if (text_.substr(pos_, op.size()) != op) return false;
        pos_ += op.size();
        return true;
    }
    void expect(char c) {
        skipBlanks();
        if (pos_ >= text_.size() || text_[pos_] != c) fail(std::string("missing '") + c + "' in expression");
        ++pos_;
    }

    std::string_view text_;
    const Symbols& symbols_;
    const std::string& scope_;
    int64_t here_;
    bool mustResolve_;
    std::size_t pos_ = 0;
};

}  // namespace

Value evaluateExpression(std::string_view text, const Symbols& symbols, const std::string& scope, int64_t here,
                         bool mustResolve) {
    return Expression(text, symbols, scope, here, mustResolve).evaluate();
}

}  // namespace marlin::assembly
