// The module's reference, as help(marlin) and help(marlin.Machine) show it.
#pragma once

namespace marlin::python::doc {

// The example's calls match the bindings: instructions is run()'s only positional argument, while
// frames, vsync and trace are keyword-only.
constexpr const char* kModule = R"(Marlin's emulated Game Boy (DMG), driven from Python.

    import marlin
    m = marlin.Machine()
    m.load("game.gb")
    stop = m.run(instructions=1_000_000)
    print(stop, hex(m.pc), m.a, m.frames)
    m.save_png("picture.png")

Each Machine is a whole machine of its own, with exactly the rules of the
desktop program and marlin-headless: any number may live in one process, and
two threads can run two machines at once.)";

// Given to py::enum_ in bindMachine; stopObject maps both the instruction limit and the frame
// limit to LIMIT.
constexpr const char* kStop = R"(Why Machine.run() or Machine.step() returned.

LIMIT           the instructions or frames asked for have run
INVALID_OPCODE  the ROM reached an opcode the CPU does not execute (0xCB or an
                undefined one) and stopped itself; the machine stays stopped
                until the next load() or reset()
INTERRUPTED     Machine.interrupt() was called from another thread)";

// The RuntimeError comes from requireIdle, which reads the busy flag that run() holds up for as
// long as it has released the interpreter's lock.
constexpr const char* kMachine = R"(One emulated machine with its own memory, registers, console and picture.

Load a ROM with load(), then run(), step() and look at or change the state
between runs: the registers (a, f, b, c, d, e, h, l, sp, pc, ime and the pairs
af, bc, de, hl) are int attributes, memory is a writable buffer over the 64 KiB
address space, shades and screen() are the picture, console is the log, and
state() is everything as marlin-headless --state writes it. The first run after
load() or reset() sets the registers as the boot program leaves them, so a
register set before it is overwritten; memory poked before it stays.

A machine runs in one thread at a time. While its run() is in progress (in
another thread, or below a signal handler) every other method and attribute
raises RuntimeError, except interrupt().)";

// Matches the constructor, which calls cpuRegisterReset before any ROM exists.
constexpr const char* kInit = R"(Machine()

A machine with no ROM: memory cleared and the registers as the boot program leaves them.)";

// Any object passing PyObject_CheckBuffer is taken as ROM data before file names are considered,
// so bytes here are contents, never a name, unlike other file arguments.
constexpr const char* kLoad = R"(load(rom) -> None

Loads a ROM as marlin ROM does: reads the first 32 KiB of the file (all of a
shorter one; the rest of the ROM buffer keeps what the previous ROM left), resets
memory from it, writes the cartridge header report to the console and sets the
registers as the boot program leaves them. The next run() starts the ROM.

rom is a file name (str or os.PathLike) or the ROM's bytes themselves (any
bytes-like object: bytes, bytearray, memoryview, ...).

Raises FileNotFoundError, PermissionError, IsADirectoryError or another OSError
(with errno and filename) when the file cannot be read, ValueError for an empty
file or no bytes, or a file that is not a regular file, and TypeError for anything
else. On failure the machine is as it was.)";

// The binding calls requireLoaded and then Session::reset, so no file is opened.
constexpr const char* kReset = R"(reset() -> None

Starts the loaded ROM over, as File, Reset does: "Reset" and "Initializing
Memory..." on the console, memory reset from the ROM as it was loaded (the file
is not read again), counters back to 0; the next run() starts the ROM afresh.
RuntimeError when no ROM is loaded.)";

// A None limit becomes 0 through countArgument, which RunOptions takes as no limit. Ctrl+C is only
// noticed when the run's thread is the one recorded as threading's main thread.
constexpr const char* kRun = R"(run(instructions=None, *, frames=None, vsync=False, trace=None) -> Stop

Runs the machine until `instructions` instructions have run or `frames`
pictures have been drawn (whichever comes first; each a positive int, None for
no limit), or until the ROM stops at an invalid opcode. With neither limit it
runs until then, or until Ctrl+C (in the main thread) or interrupt().

A run carries on exactly where the previous one returned: run(instructions=a)
and then run(instructions=b) leave the machine as run(instructions=a + b) does.
The first run after load() or reset() starts the ROM: "Initializing
Register..." and "CPU is Running..." on the console, the registers reset, PC at
0x0100. Once the ROM has stopped itself, run() returns Stop.INVALID_OPCODE at
once until the next load() or reset().

vsync=True paces the machine to the console's speed (16,384 cycles per 4 ms);
otherwise it runs as fast as it can. trace names a file to which one line per
instruction is written before it runs, as marlin-headless --trace writes them;
the file appears whole when the run returns (even after Ctrl+C), replacing any
earlier one. Mind its size: each instruction adds 74 bytes.

The run releases the interpreter's lock, so other threads go on meanwhile. Ctrl+C
ends it within a few hundredths of a second with KeyboardInterrupt; the machine
stays as the last whole instruction left it and the next run carries on from there.

Returns Stop.LIMIT, Stop.INVALID_OPCODE or Stop.INTERRUPTED. Raises RuntimeError
when no ROM is loaded, TypeError or ValueError for a bad argument and OSError
when the trace file cannot be written.)";

// step() sets passLimit to 1 and turns vsync off, but sets no busy flag and no stop check, so
// interrupt() returns False during a step.
constexpr const char* kStep = R"(step() -> Stop

Runs one pass of the run loop: the timers, LY and the picture as due, then one
instruction; the same as run(instructions=1), without releasing the
interpreter's lock. Returns Stop.LIMIT, or Stop.INVALID_OPCODE once the ROM has
stopped itself. RuntimeError when no ROM is loaded.)";

// The return value is core.busy read before the request is stored, so a call between runs leaves
// nothing behind.
constexpr const char* kInterrupt = R"(interrupt() -> bool

For another thread: asks the run in progress to return Stop.INTERRUPTED, which it
does within a few hundredths of a second, between two instructions; the next run
carries on exactly from there. Returns True when a run was in progress, False
(doing nothing) otherwise.)";

// Built by passing headless::stateJson's text through Python's json.loads, so the keys cannot
// drift from the file marlin-headless writes.
constexpr const char* kState = R"(state() -> dict

The machine state with exactly the keys and values of the JSON object that
marlin-headless --state writes: the registers, ime, running, the bookkeeping
(instruction_cycles, last_write_address, divider_count, timer_period),
instructions and frames since the last load or reset, memory (the 64 KiB as
131,072 upper-case hex digits) and shade (23,040 digits 0-3, row-major).)";

// Served by a _ByteView over machine.memory with readonly false; each buffer also holds the
// machine, so it stays valid after the Machine object is gone.
constexpr const char* kMemory = R"(The 64 KiB address space as a writable buffer of bytes, without a copy.

memoryview(m.memory) and numpy.asarray(m.memory) read and change the machine's
own memory. A write through it is a debugger's poke: it bypasses the CPU's store
routine, so it reaches the ROM area too (until the next load or reset), does not
mirror work RAM into its echo, and is not seen as a store to DIV. Do not write
through it while the machine runs in another thread.)";

// The same kind of view over machine.shades, with readonly true and a two-dimensional shape.
constexpr const char* kShades =
    R"(The colour numbers (0-3) of the last picture as a read-only buffer shaped (144, 160), without a copy.

They change as the machine draws; BGP maps them to the four greys (see screen()).)";

// Made by MachineCore::rgbPicture and copied into a bytes object, so later runs do not change what
// was returned.
constexpr const char* kScreen = R"(screen() -> memoryview

A copy of the last picture as red, green and blue bytes, shaped (144, 160, 3):
the colour numbers coloured through the BGP value the picture was drawn with, as
the desktop program shows it. numpy.asarray(m.screen()) makes an array of it.)";

// The PNG is encoded before the file is opened, so a failed encoding leaves no file behind.
constexpr const char* kSavePng = R"(save_png(path) -> None

Writes the last picture as a 160 x 144 PNG file, the same bytes as
marlin-headless --screenshot. The file appears whole or not at all. Raises an
OSError (FileNotFoundError, PermissionError, IsADirectoryError, ...) when it
cannot be written.)";

// Decoded with PyUnicode_DecodeLatin1, which maps every byte value to a character and so cannot
// fail on the log's contents.
constexpr const char* kConsole = R"(The console log as one str: every line ended by "\n", from the banner
"Kestrel Console:" and an empty line on, the same text as marlin-headless
--console writes. Bytes are decoded as Latin-1, so each character is one byte of
the log (line.encode("latin-1") gives the bytes back). Bounded as the desktop
program bounds it: past 256 MiB the first lines and the newest stay, with one
line saying how many were left out between them.)";

// Read from Session::passes(); both counters raise RuntimeError during a run, as the other
// attributes do.
constexpr const char* kInstructions = "Instructions run since the last load() or reset().";
constexpr const char* kFrames = "Pictures drawn since the last load() or reset().";

}  // namespace marlin::python::doc
