// Writing into a pipe whose reader has gone raises SIGPIPE, which ends a program
// that has not asked otherwise. While a hold lives, the write fails with EPIPE
// instead, which the writer can report.
#pragma once

namespace marlin {

// Keeps SIGPIPE off this thread while any hold on it lives; a SIGPIPE raised
// meanwhile is taken off the thread before the old signal mask returns. Holds may
// overlap and end in any order: the first one blocks the signal, the last one lets
// it through again.
class SigpipeHold {
public:
    SigpipeHold();
    ~SigpipeHold();
    SigpipeHold(const SigpipeHold&) = delete;
    SigpipeHold& operator=(const SigpipeHold&) = delete;
};

}  // namespace marlin
