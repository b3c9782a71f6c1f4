// Inlining that the run loop's speed depends on.
#pragma once

// For every function that takes the run loop's working copy of the registers: the
// copy stays in processor registers only while all of them are inlined. One left
// out of line (as a compiler may leave a rarely run instruction, or one that a
// profile never saw) takes the copy's address and sends all of it to memory.
#define MARLIN_INLINE [[gnu::always_inline]] inline
