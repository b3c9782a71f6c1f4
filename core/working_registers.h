// The run loop's working copy of the machine's registers.
#pragma once

#include <cstdint>

#include "always_inline.h"
#include "machine.h"

namespace marlin {

// The registers and the scalars that the CPU and the run loop share, copied out of
// the machine for the length of a run; the memory image stays where it is. As
// fields of the machine they go back to memory around every store into the memory
// image, which as far as the compiler knows may change any of them; as a local copy
// whose address is never taken they can stay in processor registers. The copy is
// put back before anything outside the loop may see the machine (the host, an
// observer) and taken up again after, since the host may change it.
class WorkingRegisters {
public:
    uint8_t* const memory;
    uint8_t A, F, B, C, D, E, H, L;
    uint16_t SP, PC;
    uint8_t IME, running;
    int32_t instructionCycles;
    uint16_t lastWriteAddress;
    uint16_t dividerCount;
    uint32_t timerPeriod;

    MARLIN_INLINE explicit WorkingRegisters(Machine& machine) : memory(machine.memory.data()), machine_(machine) {
        takeUp();
    }

    MARLIN_INLINE void takeUp() {
        const Machine& m = machine_;
        A = m.A, F = m.F, B = m.B, C = m.C, D = m.D, E = m.E, H = m.H, L = m.L;
        SP = m.SP, PC = m.PC;
        IME = m.IME, running = m.running;
        instructionCycles = m.instructionCycles;
        lastWriteAddress = m.lastWriteAddress;
        dividerCount = m.dividerCount;
        timerPeriod = m.timerPeriod;
    }

    MARLIN_INLINE void putBack() const {
        Machine& m = machine_;
        m.A = A, m.F = F, m.B = B, m.C = C, m.D = D, m.E = E, m.H = H, m.L = L;
        m.SP = SP, m.PC = PC;
        m.IME = IME, m.running = running;
        m.instructionCycles = instructionCycles;
        m.lastWriteAddress = lastWriteAddress;
        m.dividerCount = dividerCount;
        m.timerPeriod = timerPeriod;
    }

private:
    Machine& machine_;
};

// Around anything that lets the host run: a working copy goes back into the machine
// and is taken up again after; the machine itself needs neither.
MARLIN_INLINE void beforeHost(const WorkingRegisters& r) { r.putBack(); }
MARLIN_INLINE void afterHost(WorkingRegisters& r) { r.takeUp(); }
MARLIN_INLINE void beforeHost(const Machine&) {}
MARLIN_INLINE void afterHost(Machine&) {}

}  // namespace marlin
