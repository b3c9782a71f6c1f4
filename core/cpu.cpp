#include "cpu.h"

#include "cpu_execute.h"

namespace marlin {

Executed executeOne(Machine& m, Host& host) { return interpreter::executeAtPC(m, host); }

}  // namespace marlin
