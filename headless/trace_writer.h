// The instruction trace: one line per instruction, written before it executes, in
// the layout that log-comparison tools read:
//   A:01 F:B0 B:00 C:13 D:00 E:D8 H:01 L:4D SP:FFFE PC:0100 PCMEM:00,C3,13,02
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/run_loop.h"
#include "output_file.h"

namespace marlin::headless {

constexpr std::size_t kTraceLineLength = 74;  // newline included

// Formats the line for the instruction at PC into `out` (kTraceLineLength bytes).
// PCMEM is the four bytes from PC, the address wrapping past 0xFFFF.
void formatTraceLine(const Machine& m, char* out);

// Collects lines in a large buffer and writes it to an open output file in big blocks.
// A write error stops the writing and calls `onFailure` once, so that the run can
// stop too rather than go on with nothing to record it; finish() reports it.
class TraceWriter final : public InstructionObserver {
public:
    explicit TraceWriter(OutputFile& file, std::function<void()> onFailure = {});
    void beforeInstruction(const Machine& m) override;
    // Puts a line of other text among the trace's, where the trace has got to: the
    // console lines when both go to standard output, each after the instruction that
    // logged it. `line` comes without its newline.
    void insertLine(std::string_view line);
    // Writes what is buffered; false with `error` if any write failed.
    bool finish(std::string& error);
    bool failed() const { return failed_; }

private:
    void flush();
    void fail();

    OutputFile& file_;
    std::function<void()> onFailure_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
    std::string error_;  // why the first failed write failed
};

}  // namespace marlin::headless
