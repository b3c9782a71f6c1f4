// Whatever a ROM file holds, the program loads it, reports its header and runs it
// without reading or writing outside the machine's arrays.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "rom_run.h"

namespace {

// Enough for several pictures, pacing windows and the LY, DIV and timer counters
// to wrap, yet a few milliseconds per input.
constexpr uint64_t kPasses = 20000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static auto machine = std::make_unique<marlin::Machine>();
    *machine = marlin::Machine{};  // each input starts from the program's start state
    marlin::fuzzing::CheckingHost host;
    const auto run = marlin::fuzzing::runRomBytes(data, size, *machine, host, kPasses);
    // Only an empty file may be refused: the bytes come from a regular file.
    if (!run.loaded && size != 0) __builtin_trap();
    return 0;
}
