/*
 * Turns Python arguments into the values the bindings use, raising TypeError for a wrong type and
 * ValueError for a bad value, each message starting with the argument's name. A file name passes
 * through os.fspath and then os.fsencode, so the bytes handed to the system and the object shown
 * in errors are kept side by side. Numbers are checked against their range before any narrowing.
 * raiseFileError is the one path by which a failed file operation becomes a Python exception.
 */
#include "arguments.h"

#include <cerrno>
#include <cstring>

namespace marlin::python {
namespace {

// The class's __name__, e.g. "float" for 1.5, so a message reads "must be an int, not float".
std::string typeName(py::handle value) { return py::str(py::type::handle_of(value).attr("__name__")); }

void requireInt(py::handle value, const char* what, const char* expected) {
    // bool is a subclass of int in Python, so True and False pass here as 1 and 0.
    if (!PyLong_Check(value.ptr())) {
        throw py::type_error(std::string(what) + " must be " + expected + ", not " + typeName(value));
    }
}

[[noreturn]] void outOfRange(py::handle value, const char* what, const std::string& range) {
    throw py::value_error(std::string(what) + " must be " + range + ", not " + std::string(py::repr(value)));
}

}  // namespace

FileName fileNameArgument(py::handle value, const char* what) {
    py::module_ os = py::module_::import("os");
    if (!py::isinstance<py::str>(value) && !py::isinstance<py::bytes>(value) &&
        !py::isinstance(value, os.attr("PathLike"))) {
        throw py::type_error(std::string(what) + " must be a file name (str, bytes or os.PathLike), not " +
                             typeName(value));
    }
    FileName name;
    name.shown = os.attr("fspath")(value);
    name.bytes = py::bytes(os.attr("fsencode")(name.shown));
    // Checked on the encoded bytes, because a null would cut the name short once it reaches the
    // system.
    if (name.bytes.find('\0') != std::string::npos) throw py::value_error(std::string(what) + ": embedded null byte");
    // The message is empty because a non-zero errno makes raiseFileError ignore it.
    if (name.bytes.empty()) raiseFileError(ENOENT, "", name.shown);  // as open("") says
    return name;
}

uint64_t countArgument(py::handle value, const char* what) {
    if (value.is_none()) return 0;
    requireInt(value, what, "an int or None");
    int overflow = 0;
    const long long count = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    // Example: 2**63 overflows long long but fits unsigned, so it is returned as is; 2**64 fails
    // both reads and is refused as not below 2**64.
    if (overflow > 0) {
        const unsigned long long large = PyLong_AsUnsignedLongLong(value.ptr());
        if (!PyErr_Occurred()) return large;
        // The failed unsigned read left an OverflowError set, which must be cleared before
        // ValueError is raised in its place.
        PyErr_Clear();
        outOfRange(value, what, "below 2**64");
    }
    // Both 0 and -5 end here, as does any number below the long long range; None is the only way
    // to ask for no limit.
    if (overflow < 0 || count <= 0) outOfRange(value, what, "a positive number");
    return static_cast<uint64_t>(count);
}

unsigned registerArgument(py::handle value, const char* what, unsigned max) {
    requireInt(value, what, "an int");
    int overflow = 0;
    const long long number = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    // Example: with max 1 the message says "0 or 1", with max 255 it says "from 0 to 255"; the
    // check precedes every narrowing cast the callers make.
    if (overflow != 0 || number < 0 || number > max) {
        outOfRange(value, what, max == 1 ? std::string("0 or 1") : "from 0 to " + std::to_string(max));
    }
    return static_cast<unsigned>(number);
}

void raiseFileError(int errorNumber, const std::string& message, const py::object& fileName) {
    if (errorNumber == 0) throw py::value_error(message);
    // Calling OSError with an errno as its first argument makes Python build the matching
    // subclass, e.g. FileNotFoundError for ENOENT.
    const py::object error = py::handle(PyExc_OSError)(errorNumber, std::strerror(errorNumber), fileName);
    // The exception is set with its own type and then thrown as error_already_set, so pybind11
    // hands it to Python unchanged.
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    throw py::error_already_set();
}

}  // namespace marlin::python
