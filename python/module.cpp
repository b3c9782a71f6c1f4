// The extension module `marlin`: the machine for scripts and notebooks.
#include <pybind11/pybind11.h>

#include "docstrings.h"
#include "machine_bindings.h"

PYBIND11_MODULE(marlin, module) {
    // Each docstring starts with the signature as a script writes it, in place of pybind11's own.
    pybind11::options options;
    options.disable_function_signatures();
    module.doc() = marlin::python::doc::kModule;
    module.attr("__version__") = MARLIN_VERSION;
    marlin::python::bindMachine(module);
}
