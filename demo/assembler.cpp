// Two passes over the source: the first learns every label's address (each form of
// an instruction has a fixed size, so no value is needed for that), the second
// evaluates the operands and writes the bytes.
#include "assembler.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <unordered_map>
#include <unordered_set>

namespace marlin {

AssemblyError::AssemblyError(int line, const std::string& message)
    : std::runtime_error("line " + std::to_string(line) + ": " + message), line_(line) {}

namespace {

// A fault in the statement at hand; the line loop adds the line number.
struct Fault {
    std::string message;
};

[[noreturn]] void fail(std::string message) { throw Fault{std::move(message)}; }

// ---- text --------------------------------------------------------------------------

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool isSymbolStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }
bool isSymbolChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string lowered(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// Lower case without blanks: the spelling operand patterns compare, so "( HL+ )" is "(hl+)".
std::string squeezed(std::string_view text) {
    std::string result;
    for (char c : text) {
        if (!isBlank(c)) result += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return result;
}

std::string hexText(int64_t value) {
    char buffer[24];
    if (value < 0) return std::to_string(value);
    std::snprintf(buffer, sizeof buffer, value > 0xFF ? "$%04llX" : "$%02llX", static_cast<unsigned long long>(value));
    return buffer;
}

std::string addressText(int64_t address) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "$%04llX", static_cast<unsigned long long>(address & 0xFFFF));
    return buffer;
}

bool isOneOf(std::string_view word, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), word) != names.end();
}

// Position of `name` in `names`, or -1.
int indexIn(std::string_view word, std::initializer_list<std::string_view> names) {
    const auto it = std::find(names.begin(), names.end(), word);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// Register and condition names are never symbols.
bool isReserved(std::string_view lowerName) {
    return isOneOf(lowerName, {"a", "b", "c", "d", "e", "h", "l", "af", "bc", "de", "hl", "sp", "nz", "z", "nc",
                               "hli", "hld"});
}

// Walks `text` outside quotes: calls `visit(index, depth)` for every character
// that is not inside a string or character literal, and stops when it returns true.
template <typename Visit>
void scanUnquoted(std::string_view text, Visit visit) {
    char quote = 0;
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == '\\') {
                ++i;
            } else if (c == quote) {
                quote = 0;
            }
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        if (c == '(') ++depth;
        if (visit(i, depth)) return;
        if (c == ')') --depth;
    }
}

std::string_view withoutComment(std::string_view line) {
    std::size_t end = line.size();
    scanUnquoted(line, [&](std::size_t i, int) {
        if (line[i] != ';') return false;
        end = i;
        return true;
    });
    return line.substr(0, end);
}

// Splits at the commas that are outside parentheses and quotes.
std::vector<std::string_view> splitOperands(std::string_view text) {
    std::vector<std::string_view> parts;
    if (trimmed(text).empty()) return parts;
    std::size_t start = 0;
    scanUnquoted(text, [&](std::size_t i, int depth) {
        if (text[i] == ',' && depth == 0) {
            parts.push_back(trimmed(text.substr(start, i - start)));
            start = i + 1;
        }
        return false;
    });
    parts.push_back(trimmed(text.substr(start)));
    for (std::string_view part : parts) {
        if (part.empty()) fail("empty operand");
    }
    return parts;
}

// The first blank-separated word and what follows it.
std::pair<std::string_view, std::string_view> firstWord(std::string_view text) {
    text = trimmed(text);
    std::size_t end = 0;
    while (end < text.size() && !isBlank(text[end])) ++end;
    return {text.substr(0, end), trimmed(text.substr(end))};
}

// The body of a double-quoted string, with \\, \", \n and \0 understood.
std::string stringLiteral(std::string_view text) {
    if (text.size() < 2 || text.back() != '"') fail("unterminated string " + std::string(text));
    std::string result;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        char c = text[i];
        if (c == '\\') {
            if (i + 2 >= text.size()) fail("unterminated string " + std::string(text));
            c = text[++i];
            if (c == 'n') c = '\n';
            if (c == '0') c = '\0';
        } else if (c == '"') {
            fail("stray '\"' in string " + std::string(text));
        }
        result += c;
    }
    return result;
}

// ---- expressions -------------------------------------------------------------------

using Symbols = std::unordered_map<std::string, int64_t>;

// A value that may still be unknown in the first pass (a label further down).
struct Value {
    int64_t number = 0;
    bool known = true;
};

// Recursive descent, lowest precedence first: | ^ & (<< >>) (+ -) (* / %) unary.
class Expression {
public:
    Expression(std::string_view text, const Symbols& symbols, const std::string& scope, int64_t here,
               bool mustResolve)
        : text_(text), symbols_(symbols), scope_(scope), here_(here), mustResolve_(mustResolve) {}

    Value evaluate() {
        if (trimmed(text_).empty()) fail("missing value");
        const Value value = bitOr();
        skipBlanks();
        if (pos_ < text_.size()) fail("unexpected '" + std::string(text_.substr(pos_)) + "' in expression");
        return value;
    }

private:
    using Operation = int64_t (*)(int64_t, int64_t);

    static Value combine(Value a, Value b, Operation operation) {
        if (!a.known || !b.known) return {0, false};
        return {operation(a.number, b.number), true};
    }
    // Arithmetic wraps instead of overflowing, whatever the source asks for.
    static int64_t wrap(uint64_t v) { return static_cast<int64_t>(v); }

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
            const bool left = acceptOperator("<<");
            if (!left && !acceptOperator(">>")) return v;
            const Value count = sum();
            if (count.known && (count.number < 0 || count.number > 63)) fail("shift count out of range");
            v = combine(v, count, left ? Operation([](int64_t a, int64_t b) { return wrap(uint64_t(a) << b); })
                                       : Operation([](int64_t a, int64_t b) { return a >> b; }));
        }
    }
    Value sum() {
        Value v = product();
        for (;;) {
            if (acceptOperator("+")) {
                v = combine(v, product(), [](int64_t a, int64_t b) { return wrap(uint64_t(a) + uint64_t(b)); });
            } else if (acceptOperator("-")) {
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
            if (op != '*' && rhs.known && rhs.number == 0) fail("division by zero");
            if (op != '*' && rhs.known && rhs.number == -1) {   // the one quotient that could overflow
                v = combine(v, rhs, op == '/' ? Operation([](int64_t a, int64_t) { return wrap(0 - uint64_t(a)); })
                                              : Operation([](int64_t, int64_t) { return int64_t{0}; }));
                continue;
            }
            v = combine(v, rhs,
                        op == '*'   ? Operation([](int64_t a, int64_t b) { return wrap(uint64_t(a) * uint64_t(b)); })
                        : op == '/' ? Operation([](int64_t a, int64_t b) { return a / b; })
                                    : Operation([](int64_t a, int64_t b) { return a % b; }));
        }
    }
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
        if (c == '$') {
            ++pos_;
            if (pos_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[pos_]))) return number(16);
            return {here_, true};   // `$` alone: the address of the current statement
        }
        if (c == '%') {
            ++pos_;
            return number(2);
        }
        if (c == '0' && pos_ + 1 < text_.size() && (text_[pos_ + 1] == 'x' || text_[pos_ + 1] == 'X')) {
            pos_ += 2;
            return number(16);
        }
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

    Value number(int base) {
        const std::size_t start = pos_;
        int64_t value = 0;
        while (pos_ < text_.size()) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text_[pos_])));
            int digit = -1;
            if (c >= '0' && c <= '9') digit = c - '0';
            if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            if (c == '_' && pos_ > start) {   // digit separator: %1111_0000
                ++pos_;
                continue;
            }
            if (digit < 0 || digit >= base) {
                if (isSymbolChar(c)) fail("bad digit '" + std::string(1, text_[pos_]) + "' in number");
                break;
            }
            if (value > (int64_t{1} << 40)) fail("number too large");
            value = value * base + digit;
            ++pos_;
        }
        if (pos_ == start) fail("number without digits");
        return {value, true};
    }

    Value character() {
        // 'c' or '\c'
        std::size_t end = pos_ + 2;
        if (end < text_.size() && text_[pos_ + 1] == '\\') ++end;
        if (end >= text_.size() || text_[end] != '\'') fail("bad character literal");
        char c = text_[end - 1];
        if (end == pos_ + 3) c = c == 'n' ? '\n' : c == '0' ? '\0' : c;   // after a backslash
        pos_ = end + 1;
        return {static_cast<unsigned char>(c), true};
    }

    Value symbolOrFunction() {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && isSymbolChar(text_[pos_])) ++pos_;
        const std::string_view name = text_.substr(start, pos_ - start);
        const std::string lowerName = lowered(name);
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
        const std::string fullName = name.front() == '.' ? scope_ + std::string(name) : std::string(name);
        const auto it = symbols_.find(fullName);
        if (it != symbols_.end()) return {it->second, true};
        if (mustResolve_) fail("undefined symbol '" + std::string(name) + "'");
        return {0, false};
    }

    void skipBlanks() {
        while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
    }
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

// ---- operands and instruction forms --------------------------------------------------

struct Operand {
    std::string_view text;   // as written, trimmed
    std::string word;        // lower case without blanks, for register patterns
    bool indirect = false;   // wrapped as a whole in parentheses: "(hl)", "(label+1)"
    std::string_view inner;  // the text inside those parentheses
};

Operand classify(std::string_view text) {
    Operand op{text, squeezed(text), false, {}};
    if (text.front() == '(' && text.back() == ')') {
        // "(1+2)*3" starts and ends with parentheses that are not a pair.
        std::size_t close = std::string_view::npos;
        scanUnquoted(text, [&](std::size_t i, int depth) {
            if (text[i] != ')' || depth != 1) return false;
            close = i;
            return true;
        });
        if (close == text.size() - 1) {
            op.indirect = true;
            op.inner = trimmed(text.substr(1, text.size() - 2));
        }
    }
    return op;
}

// What an operand position of a form accepts.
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

struct Form {
    std::string_view mnemonic;
    uint8_t opcode;
    Pattern first = Pattern::None;
    Pattern second = Pattern::None;
};

using enum Pattern;

// The eight operations on A, whose "a," is optional: "add a,b" and "add b" alike.
constexpr std::string_view kAccumulatorOperations[] = {"add", "adc", "sub", "sbc", "and", "xor", "or", "cp"};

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

bool isFixedIndirect(std::string_view word) {
    return isOneOf(word, {"(bc)", "(de)", "(hl)", "(hl+)", "(hli)", "(hl-)", "(hld)", "(c)", "($ff00+c)",
                          "(0xff00+c)"});
}

bool isStackPlus(const Operand& op) {
    return !op.indirect && (op.word.starts_with("sp+") || op.word.starts_with("sp-"));
}

bool isValue(const Operand& op) {
    return !op.indirect && !isReserved(op.word) && !isStackPlus(op) && op.text.front() != '"';
}

// Whether `op` fits `pattern`; for the bit-field patterns `code` receives the field's value.
bool matches(Pattern pattern, const Operand& op, unsigned& code) {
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
    case Reg8High: index = indexIn(op.word, {"b", "c", "d", "e", "h", "l", "(hl)", "a"}); break;
    case Pair: index = indexIn(op.word, {"bc", "de", "hl", "sp"}); break;
    case StackPair: index = indexIn(op.word, {"bc", "de", "hl", "af"}); break;
    case Condition: index = indexIn(op.word, {"nz", "z", "nc", "c"}); break;
    case Vector:
    case Byte:
    case Word:
    case Signed:
    case Relative: return isValue(op);
    case AtWord:
    case AtHighPage: return op.indirect && !isFixedIndirect(op.word);
    case StackPlus: return isStackPlus(op);
    }
    if (index < 0) return false;
    code = static_cast<unsigned>(index);
    return true;
}

unsigned fieldShift(Pattern pattern) {
    switch (pattern) {
    case Reg8High:
    case Condition: return 3;
    case Pair:
    case StackPair: return 4;
    default: return 0;
    }
}

// ---- the assembler -------------------------------------------------------------------

class Assembler {
public:
    explicit Assembler(uint16_t origin) : origin_(origin) {}

    std::vector<uint8_t> run(std::string_view source) {
        for (pass_ = 1; pass_ <= 2; ++pass_) {
            here_ = origin_;
            scope_.clear();
            image_.clear();
            filled_.clear();
            int lineNumber = 0;
            std::size_t start = 0;
            while (start <= source.size()) {
                std::size_t end = source.find('\n', start);
                if (end == std::string_view::npos) end = source.size();
                ++lineNumber;
                try {
                    statement(source.substr(start, end - start));
                } catch (const Fault& fault) {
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
        statementStart_ = here_;

        std::size_t nameLength = 0;
        if (isSymbolStart(rest.front())) {
            while (nameLength < rest.size() && isSymbolChar(rest[nameLength])) ++nameLength;
        }
        std::string_view label;
        if (nameLength > 0 && nameLength < rest.size() && rest[nameLength] == ':') {
            label = rest.substr(0, nameLength);
            rest = trimmed(rest.substr(nameLength + 1));
        }

        const auto [word, operands] = firstWord(rest);
        const std::string keyword = lowered(word);
        if (label.empty() && nameLength == word.size() && nameLength > 0) {   // name equ value
            const auto [second, value] = firstWord(operands);
            if (lowered(second) == "equ") return defineConstant(word, value);
        }
        if (keyword == "equ") {
            if (label.empty()) fail("equ needs a name before it");
            return defineConstant(label, operands);
        }
        if (!label.empty()) defineLabel(label);
        if (rest.empty()) return;

        const std::vector<std::string_view> parts = splitOperands(operands);
        if (keyword == "db") return defineBytes(parts);
        if (keyword == "dw") return defineWords(parts);
        if (keyword == "ds") return reserve(parts);
        if (keyword == "org") return setOrigin(parts);
        instruction(keyword, parts);
    }

    // ---- symbols ----

    std::string qualified(std::string_view name) const {
        if (name.front() != '.') return std::string(name);
        if (scope_.empty()) fail("local label '" + std::string(name) + "' has no label before it");
        return scope_ + std::string(name);
    }

    void define(const std::string& name, int64_t value) {
        if (isReserved(lowered(name))) fail("'" + name + "' is a register name");
        if (pass_ == 1 && !declared_.insert(name).second) fail("'" + name + "' is already defined");
        symbols_[name] = value;
    }

    void defineLabel(std::string_view name) {
        const std::string full = qualified(name);
        if (name.front() != '.') scope_ = full;
        define(full, here_);
    }

    void defineConstant(std::string_view name, std::string_view text) {
        const std::string full = qualified(name);
        const Value value = evaluate(text);
        if (pass_ == 1 && !value.known) {   // refers further down: settled in the second pass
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
        return Expression(text, symbols_, scope_, statementStart_, pass_ == 2).evaluate();
    }

    // A value that must be known when the first pass reaches it, because it moves addresses.
    int64_t evaluateNow(std::string_view text, std::string_view what) const {
        const Value value = evaluate(text);
        if (!value.known) fail(std::string(what) + " must not depend on labels further down");
        return value.number;
    }

    // ---- output ----

    void emit(uint8_t byte) {
        if (here_ > 0xFFFF) fail("code runs past $FFFF");
        const std::size_t offset = here_ - origin_;
        if (offset >= image_.size()) {
            image_.resize(offset + 1, 0x00);
            filled_.resize(offset + 1, false);
        }
        if (filled_[offset]) fail("overwrites the byte already assembled at " + addressText(here_));
        image_[offset] = byte;
        filled_[offset] = true;
        ++here_;
    }

    void emitWord(uint16_t word) {
        emit(static_cast<uint8_t>(word));
        emit(static_cast<uint8_t>(word >> 8));
    }

    // What a value written in the source may be, and where an error says it does not fit.
    struct Range {
        int64_t low, high;
        std::string_view where;
    };
    static constexpr Range kByte{-128, 255, "in a byte"};
    static constexpr Range kSigned{-128, 127, "in a signed byte (-128..127)"};
    static constexpr Range kWord{-32768, 0xFFFF, "in a word"};
    static constexpr Range kAddress{0, 0xFFFF, "in the address space"};
    static constexpr Range kHighPage{0, 0xFF, "in the high page ($FF00-$FFFF)"};

    static void checkRange(const Value& value, const Range& range) {
        if (value.known && (value.number < range.low || value.number > range.high)) {
            fail(hexText(value.number) + " (" + std::to_string(value.number) + ") does not fit " +
                 std::string(range.where));
        }
    }

    // `text` evaluated, checked against `range` and stored as T (negative values in two's
    // complement); a value not known yet in the first pass is 0.
    template <typename T>
    T valueIn(std::string_view text, const Range& range) const {
        const Value value = evaluate(text);
        checkRange(value, range);
        return static_cast<T>(value.number);
    }

    // ---- directives ----

    void defineBytes(const std::vector<std::string_view>& parts) {
        if (parts.empty()) fail("db needs at least one value");
        for (std::string_view part : parts) {
            if (part.front() == '"') {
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
        if (count < 0 || here_ + count > 0x10000) fail("ds " + std::to_string(count) + " runs past $FFFF");
        const uint8_t fill = parts.size() == 2 ? valueIn<uint8_t>(parts[1], kByte) : 0x00;
        for (int64_t i = 0; i < count; ++i) emit(fill);
    }

    void setOrigin(const std::vector<std::string_view>& parts) {
        if (parts.size() != 1) fail("org takes one address");
        const int64_t address = evaluateNow(parts[0], "the address of org");
        if (address < origin_ || address > 0xFFFF) {
            fail("org " + hexText(address) + " lies outside " + addressText(origin_) + "-$FFFF");
        }
        here_ = static_cast<uint32_t>(address);
    }

    // ---- instructions ----

    void instruction(const std::string& mnemonic, const std::vector<std::string_view>& parts) {
        std::vector<Operand> operands;
        for (std::string_view part : parts) operands.push_back(classify(part));
        const bool onAccumulator = std::find(std::begin(kAccumulatorOperations), std::end(kAccumulatorOperations),
                                             mnemonic) != std::end(kAccumulatorOperations);
        if (onAccumulator && operands.size() == 2 && operands[0].word == "a") operands.erase(operands.begin());

        bool known = false;
        for (const Form& form : kForms) {
            if (form.mnemonic != mnemonic) continue;
            known = true;
            const Pattern patterns[] = {form.first, form.second};
            const std::size_t count = (form.first != None) + (form.second != None);
            if (count != operands.size()) continue;
            unsigned opcode = form.opcode;
            bool fits = true;
            for (std::size_t i = 0; i < count && fits; ++i) {
                unsigned code = 0;
                fits = matches(patterns[i], operands[i], code);
                opcode |= code << fieldShift(patterns[i]);
            }
            if (!fits) continue;
            if (opcode == 0x76 && mnemonic == "ld") fail("ld (hl),(hl) does not exist");
            return encode(form, static_cast<uint8_t>(opcode), operands);
        }
        if (!known) fail("unknown instruction '" + mnemonic + "'");
        std::string list;
        for (std::string_view part : parts) list += (list.empty() ? "" : ", ") + std::string(part);
        fail(mnemonic + " does not take the operands '" + list + "'");
    }

    void encode(const Form& form, uint8_t opcode, const std::vector<Operand>& operands) {
        const Pattern patterns[] = {form.first, form.second};
        if (form.first == Vector) {
            const Value target = evaluate(operands[0].text);
            if (target.known && (target.number < 0 || target.number > 0x38 || target.number % 8 != 0)) {
                fail("rst goes to $00, $08, ... $38, not " + hexText(target.number));
            }
            opcode = static_cast<uint8_t>(opcode + target.number);
        }
        emit(opcode);
        for (std::size_t i = 0; i < operands.size(); ++i) operand(patterns[i], operands[i]);
        if (form.opcode == 0x10) emit(0x00);   // STOP is two bytes long; the second is 0
    }

    void operand(Pattern pattern, const Operand& op) {
        switch (pattern) {
        case Byte: emit(valueIn<uint8_t>(op.text, kByte)); break;
        case Signed: emit(valueIn<uint8_t>(op.text, kSigned)); break;
        case StackPlus: emit(valueIn<uint8_t>(op.text.substr(2), kSigned)); break;   // "sp" dropped, the sign kept
        case Word: emitWord(valueIn<uint16_t>(op.text, kWord)); break;
        case AtWord: emitWord(valueIn<uint16_t>(op.inner, kAddress)); break;
        case AtHighPage: {
            Value value = evaluate(op.inner);
            if (value.known && value.number >= 0xFF00 && value.number <= 0xFFFF) value.number -= 0xFF00;
            checkRange(value, kHighPage);
            emit(static_cast<uint8_t>(value.number));
            break;
        }
        case Relative: {
            const uint16_t target = valueIn<uint16_t>(op.text, kAddress);
            const int64_t distance = int64_t{target} - (statementStart_ + 2);
            if (pass_ == 2 && (distance < -128 || distance > 127)) {
                fail("jr to " + addressText(target) + " is " + std::to_string(distance) +
                     " bytes away; it reaches -128..127");
            }
            emit(static_cast<uint8_t>(distance));
            break;
        }
        default: break;   // encoded in the opcode
        }
    }

    uint16_t origin_;
    int pass_ = 1;
    uint32_t here_ = 0;             // where the next byte goes; 0x10000 once the top is filled
    uint32_t statementStart_ = 0;   // `$` in expressions
    std::string scope_;             // the latest label without a leading '.'
    Symbols symbols_;
    std::unordered_set<std::string> declared_;
    std::vector<uint8_t> image_;
    std::vector<bool> filled_;
};

}  // namespace

std::vector<uint8_t> assemble(std::string_view source, uint16_t origin) { return Assembler(origin).run(source); }

}  // namespace marlin
