// What the module accepts from Python and how it refuses the rest: file names,
// counts and register values read with Python's own errors (TypeError for a wrong
// type, ValueError for a bad value), and file failures raised as the OSError
// subclass their errno names (FileNotFoundError, PermissionError, ...).
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

namespace marlin::python {

namespace py = pybind11;

struct FileName {
    std::string bytes;  // as the system takes it (os.fsencode), so that any name survives
    py::object shown;   // as the script gave it (os.fspath), for error messages
};

// A str, bytes or os.PathLike file name; `what` names the argument in messages.
FileName fileNameArgument(py::handle value, const char* what);

// None for no limit (0), or a positive int.
uint64_t countArgument(py::handle value, const char* what);

// An int from 0 to `max`.
unsigned registerArgument(py::handle value, const char* what, unsigned max);

// Raises OSError(errorNumber, strerror, file name), which Python turns into the
// subclass that errorNumber names; a failure without one raises ValueError(message).
[[noreturn]] void raiseFileError(int errorNumber, const std::string& message, const py::object& fileName);

}  // namespace marlin::python
