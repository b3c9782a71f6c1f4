// The Python classes of the module: Machine and the Stop reasons.
#pragma once

#include <pybind11/pybind11.h>

namespace marlin::python {

void bindMachine(pybind11::module_& module);

}  // namespace marlin::python
