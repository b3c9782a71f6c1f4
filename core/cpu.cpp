#include "cpu.h"

#include <array>
#include <utility>

#include "cpu_execute.h"

namespace marlin {
namespace {

// One function per opcode, reached through a table: as one function with a case per
// opcode, every instruction would pay for saving the registers that the busiest
// case needs.
using Handler = Executed (*)(Machine&, Host&);

template <uint8_t op> Executed executeOpcode(Machine& m, Host& host) { return interpreter::execute<op>(m, host); }

template <std::size_t... ops> constexpr std::array<Handler, 256> handlers(std::index_sequence<ops...>) {
    return {&executeOpcode<ops>...};
}

constexpr std::array<Handler, 256> kHandlers = handlers(std::make_index_sequence<256>());

}  // namespace

Executed executeOne(Machine& m, Host& host) { return kHandlers[m.memory[m.PC]](m, host); }

}  // namespace marlin
