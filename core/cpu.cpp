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
template <uint8_t op> Executed stepOpcode(Machine& m, Host& host) { return interpreter::step<op>(m, host); }

template <std::size_t... ops> constexpr std::array<Handler, 256> executors(std::index_sequence<ops...>) {
    return {&executeOpcode<ops>...};
}
template <std::size_t... ops> constexpr std::array<Handler, 256> steppers(std::index_sequence<ops...>) {
    return {&stepOpcode<ops>...};
}

constexpr std::array<Handler, 256> kExecutors = executors(std::make_index_sequence<256>());
constexpr std::array<Handler, 256> kSteppers = steppers(std::make_index_sequence<256>());

}  // namespace

Executed executeOne(Machine& m, Host& host) { return kExecutors[m.memory[m.PC]](m, host); }

// The run loop's own step, so that whatever drives a single instruction drives the same code.
Executed stepInstruction(Machine& m, Host& host) { return kSteppers[m.memory[m.PC]](m, host); }

}  // namespace marlin
