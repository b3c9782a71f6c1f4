// Expressions in operands and directives: numbers, symbols, `$`, the operators and
// low()/high(), evaluated with 64-bit wrapping arithmetic.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace marlin::assembly {

using Symbols = std::unordered_map<std::string, int64_t>;

// A value that may still be unknown in the first pass (a label further down).
struct Value {
    int64_t number = 0;
    bool known = true;
};

// Evaluates `text`. Names starting with '.' belong to `scope`; `here` is what `$`
// stands for. A symbol not in `symbols` is a fault when `mustResolve` is set and
// makes the value unknown otherwise.
Value evaluateExpression(std::string_view text, const Symbols& symbols, const std::string& scope, int64_t here,
                         bool mustResolve);

}  // namespace marlin::assembly
