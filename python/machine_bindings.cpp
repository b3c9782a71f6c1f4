/*
 * Exposes MachineCore to Python as the Machine class, together with its Stop enum. Each Machine
 * holds a shared MachineCore, and the buffers over memory and shades hold the same pointer through
 * ByteView, so the bytes stay alive. Every entry point except interrupt() first checks busy, which
 * BusyGuard keeps set while run() has released the interpreter's lock. run() and step() drive
 * core.session.run() and turn its StopReason into cached Stop objects. bindMachine fills that
 * cache and the main thread's id, so it must run before any Machine method is called.
 */
#include "machine_bindings.h"

#include <cstdio>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "arguments.h"
#include "docstrings.h"
#include "headless/output_file.h"
#include "headless/screenshot.h"
#include "headless/state_dump.h"
#include "headless/trace_writer.h"
#include "machine_core.h"

namespace marlin::python {
namespace {

using CorePtr = std::shared_ptr<MachineCore>;

// The values index stopObjects, so their order and count must match that array's size of three.
enum class Stop { Limit, InvalidOpcode, Interrupted };

// The Stop values, looked up once: run() and step() hand out the same objects
// every time, so that a step allocates nothing to say why it returned.
py::handle stopObjects[3];

// Only the main thread receives signals, so only a run there looks for Ctrl+C.
unsigned long mainThreadId = 0;

// Bytes inside a machine, for the buffer protocol. Every buffer made from it holds
// the view, and the view the machine, so the bytes outlive the Machine object.
struct ByteView {
    // Shares ownership with the Python Machine, keeping data valid for as long as any buffer
    // lives.
    CorePtr core;
    uint8_t* data;
    // Sizes of each dimension in bytes; def_buffer turns them into row-major strides.
    std::vector<py::ssize_t> shape;
    bool readonly;
};

// pybind11 turns std::runtime_error into RuntimeError. Reading or changing state while another
// thread's run changes it is what this refuses.
void requireIdle(const MachineCore& core) {
    if (core.busy) {
        throw std::runtime_error("the machine is running (its run() has not returned); only interrupt() may be called");
    }
}

void requireLoaded(const MachineCore& core) {
    // Checked first, so a running machine reports that it is running rather than that no ROM is
    // loaded.
    requireIdle(core);
    if (!core.loaded) throw std::runtime_error("no ROM is loaded: call load() first");
}

// Marks the machine as running while run() has let go of the interpreter's lock.
// Made and destroyed with the lock held.
class BusyGuard {
public:
    // busy is a plain bool. It is read and written only with the interpreter's lock held, which
    // keeps it consistent between threads.
    explicit BusyGuard(MachineCore& core) : core_(core) { core_.busy = true; }
    ~BusyGuard() { core_.busy = false; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    MachineCore& core_;
};

py::object stopObject(StopReason reason) {
    switch (reason) {
    case StopReason::PassLimit:
    // A borrowed handle gains a reference, so the cached objects are never released by a caller.
    case StopReason::FrameLimit: return py::reinterpret_borrow<py::object>(stopObjects[static_cast<int>(Stop::Limit)]);
    case StopReason::InvalidOpcode:
        return py::reinterpret_borrow<py::object>(stopObjects[static_cast<int>(Stop::InvalidOpcode)]);
    case StopReason::Interrupted:
        return py::reinterpret_borrow<py::object>(stopObjects[static_cast<int>(Stop::Interrupted)]);
    case StopReason::Stopped: break;
    }
    // Only Session::stop() clears the running flag without an invalid opcode, and nothing here calls it.
    throw std::runtime_error("the machine was stopped");
}

// A bytes-like object, held for as long as its bytes are read.
class HeldBuffer {
public:
    explicit HeldBuffer(py::handle object) {
        // PyBUF_SIMPLE asks for one contiguous run of bytes; an object that cannot give one leaves
        // its Python error set, which is raised as it is.
        if (PyObject_GetBuffer(object.ptr(), &view_, PyBUF_SIMPLE) != 0) throw py::error_already_set();
    }
    ~HeldBuffer() { PyBuffer_Release(&view_); }
    HeldBuffer(const HeldBuffer&) = delete;
    HeldBuffer& operator=(const HeldBuffer&) = delete;

    std::span<const uint8_t> bytes() const {
        return {static_cast<const uint8_t*>(view_.buf), static_cast<std::size_t>(view_.len)};
    }

private:
    Py_buffer view_{};
};

void load(MachineCore& core, py::handle rom) {
    requireIdle(core);
    // Tested before file names, so bytes and bytearray are read as ROM contents, never as a name.
    if (PyObject_CheckBuffer(rom.ptr())) {
        const HeldBuffer data(rom);
        std::string error;
        if (!core.session.load(data.bytes(), error)) throw py::value_error(error);
    } else {
        if (!py::isinstance<py::str>(rom) && !py::isinstance(rom, py::module_::import("os").attr("PathLike"))) {
            throw py::type_error("rom must be a file name (str or os.PathLike) or a bytes-like object, not " +
                                 std::string(py::str(py::type::handle_of(rom).attr("__name__"))));
        }
        const FileName name = fileNameArgument(rom, "rom");
        LoadFailure failure;
        // The machine is changed only after a successful load, so the loaded flag and the register
        // reset below never follow a failure.
        if (!core.session.load(name.bytes, failure)) raiseFileError(failure.errorNumber, failure.message, name.shown);
    }
    // As the desktop program is when it loads a ROM named on its command line.
    cpuRegisterReset(core.machine);
    core.loaded = true;
}

// Writes `contents` whole to `file`, already open, or raises why not.
void commitWhole(headless::OutputFile& file, const std::string& contents, const FileName& name) {
    std::string reason;
    if (!file.write(contents.data(), contents.size(), reason) || !file.commit(reason)) {
        // Discarded before raising, so a half-written file does not stay where the name points.
        file.discard();
        raiseFileError(file.failureCode(), reason, name.shown);
    }
}

py::object run(MachineCore& core, py::handle instructions, py::handle frames, bool vsync, py::handle trace) {
    // Both limits are checked before the trace file is opened, so a bad argument creates no file.
    requireLoaded(core);
    RunOptions options;
    options.passLimit = countArgument(instructions, "instructions");
    options.frameLimit = countArgument(frames, "frames");

    // Declared before the writer, which refers to it, so the writer is destroyed first.
    headless::OutputFile traceFile;
    std::unique_ptr<headless::TraceWriter> traceWriter;
    FileName traceName;
    if (!trace.is_none()) {
        traceName = fileNameArgument(trace, "trace");
        std::string reason;
        if (!traceFile.open(traceName.bytes, reason)) raiseFileError(traceFile.failureCode(), reason, traceName.shown);
        traceWriter = std::make_unique<headless::TraceWriter>(traceFile);
        options.observer = traceWriter.get();
    }

    // Asked by the run loop where it handles messages: interrupt() from another thread,
    // and in the main thread Python's signal handlers, which raise KeyboardInterrupt for
    // Ctrl+C. The run then returns at the top of its next pass, ready to carry on.
    const bool watchSignals = PyThread_get_thread_ident() == mainThreadId;
    bool signalled = false;
    const auto shouldStop = [&] {
        if (core.interruptRequested.load(std::memory_order_relaxed)) return true;
        if (!watchSignals) return false;
        // The run loop calls this with the lock released, and PyErr_CheckSignals needs it back.
        const py::gil_scoped_acquire locked;
        signalled = PyErr_CheckSignals() != 0;  // the handler's exception stays set until raised below
        return signalled;
    };

    RunResult result;
    {
        // Destruction runs in reverse order: the lock comes back first, then the stop check is
        // cleared, then busy, so busy is only cleared with the lock held.
        const BusyGuard busy(core);
        // interrupt() stores only while busy is set, but a request that lands after the previous
        // run's last check would still be set; clearing it keeps it from ending this run at once.
        core.interruptRequested.store(false, std::memory_order_relaxed);
        core.host.setVsync(vsync);
        // The check refers to this call's locals: it must not outlive them.
        struct StopCheck {
            ScriptHost& host;
            StopCheck(ScriptHost& h, std::function<bool()> check) : host(h) { host.setStopCheck(std::move(check)); }
            // The check is cleared even when run() throws, so the host never keeps a lambda over
            // this call's dead locals.
            ~StopCheck() { host.setStopCheck({}); }
        } stopCheck(core.host, shouldStop);
        const py::gil_scoped_release unlocked;
        result = core.session.run(options);
    }

    // What ran is traced, even when Ctrl+C ended the run; its exception comes first.
    if (traceWriter) {
        std::string reason;
        if (!traceWriter->finish(reason) || !traceFile.commit(reason)) {
            traceFile.discard();
            if (!signalled) raiseFileError(traceFile.failureCode(), reason, traceName.shown);
        }
    }
    // error_already_set picks up the exception that PyErr_CheckSignals left set, usually
    // KeyboardInterrupt.
    if (signalled) throw py::error_already_set();
    return stopObject(result.reason);
}

py::object step(MachineCore& core) {
    // The lock stays held and busy stays clear, so no other thread can touch the machine during
    // the step.
    requireLoaded(core);
    RunOptions options;
    options.passLimit = 1;
    // Set each time because a previous run(vsync=True) left the host pacing.
    core.host.setVsync(false);
    return stopObject(core.session.run(options).reason);
}

bool interrupt(MachineCore& core) {
    // Needs no requireIdle: a relaxed atomic store is all it does, and the run loop polls the flag
    // through shouldStop.
    if (!core.busy) return false;
    core.interruptRequested.store(true, std::memory_order_relaxed);
    return true;
}

void savePng(MachineCore& core, py::handle path) {
    requireIdle(core);
    const FileName name = fileNameArgument(path, "path");
    // pictureBgp takes the BGP the last picture was presented with when there is one, otherwise
    // the current BGP register.
    const std::string png = headless::screenshotPng(core.machine.shades.data(), core.pictureBgp());
    if (png.empty()) throw std::runtime_error("the picture could not be encoded as PNG");
    headless::OutputFile file;
    std::string reason;
    if (!file.open(name.bytes, reason)) raiseFileError(file.failureCode(), reason, name.shown);
    commitWhole(file, png, name);
}

py::object state(MachineCore& core) {
    requireIdle(core);
    const std::string json = headless::stateJson(core.machine, core.session.passes(), core.session.frames());
    // json.loads accepts bytes, so the text is parsed without first being decoded.
    return py::module_::import("json").attr("loads")(py::bytes(json));
}

py::memoryview screen(MachineCore& core) {
    requireIdle(core);
    const std::vector<uint8_t> rgb = core.rgbPicture();
    const py::bytes bytes(reinterpret_cast<const char*>(rgb.data()), rgb.size());
    // A memoryview over immutable bytes is read-only; the cast gives it height, width and three
    // colour bytes per pixel.
    return py::memoryview(bytes).attr("cast")("B", py::make_tuple(kScreenHeight, kScreenWidth, 3));
}

py::str console(MachineCore& core) {
    requireIdle(core);
    const std::string text = core.host.consoleText();
    PyObject* decoded = PyUnicode_DecodeLatin1(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr);
    if (!decoded) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(decoded);
}

py::memoryview bytesOf(const CorePtr& core, uint8_t* data, std::vector<py::ssize_t> shape, bool readonly) {
    requireIdle(*core);
    // py::cast creates a _ByteView object holding a copy of the shared pointer; memoryview then
    // asks it for a buffer through def_buffer.
    return py::memoryview(py::cast(ByteView{core, data, std::move(shape), readonly}));
}

std::string describe(const MachineCore& core) {
    if (core.busy) return "<marlin.Machine, running>";
    if (!core.loaded) return "<marlin.Machine, no ROM>";
    // The longest text is 21 fixed characters, 4 hex digits, 14, 20 digits, 8, 20 digits and 1,
    // plus the null, which comes to 89, so snprintf never cuts it.
    char text[96];
    std::snprintf(text, sizeof text, "<marlin.Machine pc=0x%04X instructions=%llu frames=%llu>", core.machine.PC,
                  static_cast<unsigned long long>(core.session.passes()),
                  static_cast<unsigned long long>(core.session.frames()));
    return text;
}

// The registers, each an int attribute checked against its width.
struct ByteRegister {
    const char* name;
    // A pointer to member, so one table drives every byte-sized attribute.
    uint8_t Machine::*field;
    // The upper bound handed to registerArgument: 0xFF for the registers, 1 for ime.
    unsigned max;
    const char* doc;
};

constexpr ByteRegister kByteRegisters[] = {
    {"a", &Machine::A, 0xFF, "Register A (0-255)."},
    {"f", &Machine::F, 0xFF, "Register F, the flags (0-255): Z 0x80, N 0x40, H 0x20, C 0x10."},
    {"b", &Machine::B, 0xFF, "Register B (0-255)."},
    {"c", &Machine::C, 0xFF, "Register C (0-255)."},
    {"d", &Machine::D, 0xFF, "Register D (0-255)."},
    {"e", &Machine::E, 0xFF, "Register E (0-255)."},
    {"h", &Machine::H, 0xFF, "Register H (0-255)."},
    {"l", &Machine::L, 0xFF, "Register L (0-255)."},
    {"ime", &Machine::IME, 1, "The interrupt master enable (0 or 1)."},
};

struct WordRegister {
    const char* name;
    // Lambdas without captures convert to these plain function pointers.
    uint16_t (*get)(const Machine&);
    void (*set)(Machine&, uint16_t);
    const char* doc;
};

const WordRegister kWordRegisters[] = {
    {"sp", [](const Machine& m) { return m.SP; }, [](Machine& m, uint16_t v) { m.SP = v; },
     "The stack pointer (0-65535)."},
    {"pc", [](const Machine& m) { return m.PC; }, [](Machine& m, uint16_t v) { m.PC = v; },
     "The program counter (0-65535): the address of the next instruction."},
    {"af", AF,
     [](Machine& m, uint16_t v) {
         // Example: 0x1234 sets A to 0x12 and F to 0x34.
         m.A = static_cast<uint8_t>(v >> 8);
         m.F = static_cast<uint8_t>(v);
     },
     "A and F as one 16-bit value (0-65535), made from and written to the two."},
    {"bc", BC, setBC, "B and C as one 16-bit value (0-65535), made from and written to the two."},
    {"de", DE, setDE, "D and E as one 16-bit value (0-65535), made from and written to the two."},
    {"hl", HL, setHL, "H and L as one 16-bit value (0-65535), made from and written to the two."},
};

}  // namespace

void bindMachine(py::module_& module) {
    py::enum_<Stop> stop(module, "Stop", doc::kStop);
    stop.value("LIMIT", Stop::Limit)
        .value("INVALID_OPCODE", Stop::InvalidOpcode)
        .value("INTERRUPTED", Stop::Interrupted);
    // Held for the life of the process, as the class holds them.
    stopObjects[static_cast<int>(Stop::Limit)] = py::object(stop.attr("LIMIT")).release();
    stopObjects[static_cast<int>(Stop::InvalidOpcode)] = py::object(stop.attr("INVALID_OPCODE")).release();
    stopObjects[static_cast<int>(Stop::Interrupted)] = py::object(stop.attr("INTERRUPTED")).release();
    // threading's ident is the same number PyThread_get_thread_ident returns, which run() compares
    // against.
    mainThreadId = py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();

    py::class_<ByteView>(module, "_ByteView", py::buffer_protocol(), "Bytes of a Machine, for the buffer protocol.")
        .def_buffer([](ByteView& view) {
            std::vector<py::ssize_t> strides(view.shape.size(), 1);
            // Row-major: a shape of (3, 4) gives strides (4, 1); for the memory's single dimension
            // the loop does not run and the stride stays 1.
            for (std::size_t i = view.shape.size() - 1; i > 0; --i) strides[i - 1] = strides[i] * view.shape[i];
            return py::buffer_info(view.data, 1, py::format_descriptor<uint8_t>::format(),
                                   static_cast<py::ssize_t>(view.shape.size()), view.shape, strides, view.readonly);
        });

    // The shared_ptr holder lets the Python object and every ByteView own the same core.
    py::class_<MachineCore, CorePtr> machine(module, "Machine", doc::kMachine);
    machine.def(py::init([] { return std::make_shared<MachineCore>(); }), doc::kInit)
        .def("load", &load, py::arg("rom"), doc::kLoad)
        .def(
            "reset",
            [](MachineCore& core) {
                requireLoaded(core);
                core.session.reset();
            },
            doc::kReset)
        .def("run", &run, py::arg("instructions") = py::none(), py::kw_only(), py::arg("frames") = py::none(),
             py::arg("vsync") = false, py::arg("trace") = py::none(), doc::kRun)
        .def("step", &step, doc::kStep)
        .def("interrupt", &interrupt, doc::kInterrupt)
        .def("state", &state, doc::kState)
        .def("screen", &screen, doc::kScreen)
        .def("save_png", &savePng, py::arg("path"), doc::kSavePng)
        .def_property_readonly("console", &console, doc::kConsole)
        .def_property_readonly(
            "memory",
            [](const CorePtr& core) { return bytesOf(core, core->machine.memory.data(), {kMemorySize}, false); },
            doc::kMemory)
        .def_property_readonly(
            "shades",
            [](const CorePtr& core) {
                // Read-only: the buffer protocol refuses writes into the picture's colour numbers.
                return bytesOf(core, core->machine.shades.data(), {kScreenHeight, kScreenWidth}, true);
            },
            doc::kShades)
        .def_property_readonly(
            "instructions",
            [](const MachineCore& core) {
                requireIdle(core);
                // The instructions attribute is the session's pass count; each pass runs one
                // instruction.
                return core.session.passes();
            },
            doc::kInstructions)
        .def_property_readonly(
            "frames",
            [](const MachineCore& core) {
                requireIdle(core);
                return core.session.frames();
            },
            doc::kFrames)
        .def("__repr__", &describe);

    for (const ByteRegister& r : kByteRegisters) {
        machine.def_property(
            r.name,
            [field = r.field](const MachineCore& core) {
                requireIdle(core);
                return core.machine.*field;
            },
            [r](MachineCore& core, py::handle value) {
                requireIdle(core);
                // registerArgument has already checked the bound, so the cast to uint8_t never
                // truncates.
                core.machine.*r.field = static_cast<uint8_t>(registerArgument(value, r.name, r.max));
            },
            r.doc);
    }
    for (const WordRegister& r : kWordRegisters) {
        machine.def_property(
            r.name,
            [get = r.get](const MachineCore& core) {
                requireIdle(core);
                return get(core.machine);
            },
            [r](MachineCore& core, py::handle value) {
                requireIdle(core);
                // Every word register shares the bound 0xFFFF, so these setters, af among them,
                // are only given values that fit 16 bits.
                r.set(core.machine, static_cast<uint16_t>(registerArgument(value, r.name, 0xFFFF)));
            },
            r.doc);
    }
}

}  // namespace marlin::python
