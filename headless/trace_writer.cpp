/*
 * Formats each trace line by stamping hex digits into a fixed template, then gathers lines in a 1
 * MiB buffer that TraceWriter writes through OutputFile once it is nearly full. A failed write
 * sets failed_ and calls onFailure_ once. Later flushes skip the write but still empty the buffer,
 * so the run can go on until finish() reports error_.
 */
#include "trace_writer.h"

#include <array>
#include <cstring>
#include <utility>

namespace marlin::headless {
namespace {

constexpr std::size_t kBufferSize = std::size_t{1} << 20;
// Flushing once used_ passes this leaves room for at least one more trace line, so
// beforeInstruction never writes past the end of the buffer.
constexpr std::size_t kFlushAt = kBufferSize - kTraceLineLength;

constexpr char kTemplate[] = "A:.. F:.. B:.. C:.. D:.. E:.. H:.. L:.. SP:.... PC:.... PCMEM:..,..,..,..\n";
static_assert(sizeof kTemplate - 1 == kTraceLineLength);

// Where each field's digits go in the template.
// clang-format off
enum Offset : std::size_t {
    kA = 2, kF = 7, kB = 12, kC = 17, kD = 22, kE = 27, kH = 32, kL = 37,
    kSP = 43, kPC = 51, kMem0 = 62, kMem1 = 65, kMem2 = 68, kMem3 = 71,
};
// clang-format on
static_assert(kTemplate[kA - 1] == ':' && kTemplate[kL - 1] == ':' && kTemplate[kSP - 1] == ':' &&
              kTemplate[kPC - 1] == ':' && kTemplate[kMem0 - 1] == ':' && kTemplate[kMem3 - 1] == ',');

// The two upper-case digits of every byte, looked up rather than computed.
constexpr auto kHexPairs = [] {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<std::array<char, 2>, 256> pairs{};
    for (std::size_t v = 0; v < 256; ++v) pairs[v] = {digits[v >> 4], digits[v & 0xF]};
    return pairs;
}();

inline void put2(char* out, uint8_t value) { std::memcpy(out, kHexPairs[value].data(), 2); }
inline void put4(char* out, uint16_t value) {
    put2(out, static_cast<uint8_t>(value >> 8));
    put2(out + 2, static_cast<uint8_t>(value));
}

}  // namespace

void formatTraceLine(const Machine& m, char* out) {
    std::memcpy(out, kTemplate, kTraceLineLength);
    put2(out + kA, m.A);
    put2(out + kF, m.F);
    put2(out + kB, m.B);
    put2(out + kC, m.C);
    put2(out + kD, m.D);
    put2(out + kE, m.E);
    put2(out + kH, m.H);
    put2(out + kL, m.L);
    put4(out + kSP, m.SP);
    put4(out + kPC, m.PC);
    // The uint16_t cast wraps the address: with PC at 0xFFFE the four bytes are read from 0xFFFE,
    // 0xFFFF, 0x0000 and 0x0001.
    const auto at = [&](int offset) { return m.memory[static_cast<uint16_t>(m.PC + offset)]; };
    put2(out + kMem0, at(0));
    put2(out + kMem1, at(1));
    put2(out + kMem2, at(2));
    put2(out + kMem3, at(3));
}

TraceWriter::TraceWriter(OutputFile& file, std::function<void()> onFailure)
    : file_(file), onFailure_(std::move(onFailure)), buffer_(new char[kBufferSize]) {}

void TraceWriter::beforeInstruction(const Machine& m) {
    formatTraceLine(m, buffer_.get() + used_);
    used_ += kTraceLineLength;
    if (used_ > kFlushAt) flush();
}

void TraceWriter::insertLine(std::string_view line) {
    if (line.size() + 1 > kBufferSize - used_) flush();
    if (line.size() + 1 > kBufferSize) {
        // Longer than the whole buffer: written as it is.
        if (!failed_ && !(file_.write(line.data(), line.size(), error_) && file_.write("\n", 1, error_))) fail();
        return;
    }
    // After a flush used_ is 0, so any line up to kBufferSize - 1 bytes fits here with its
    // newline.
    std::memcpy(buffer_.get() + used_, line.data(), line.size());
    used_ += line.size();
    buffer_[used_++] = '\n';
    if (used_ > kFlushAt) flush();
}

void TraceWriter::fail() {
    // Only the first failure reaches here, because flush and insertLine both check failed_ before
    // they write.
    failed_ = true;
    if (onFailure_) onFailure_();
}

void TraceWriter::flush() {
    if (!failed_ && !file_.write(buffer_.get(), used_, error_)) fail();
    // Reset even after a failure, so the buffer keeps being reused and never overflows.
    used_ = 0;
}

bool TraceWriter::finish(std::string& error) {
    flush();
    // error_ holds the first failure's reason, since every later write is skipped.
    if (failed_) error = error_;
    return !failed_;
}

}  // namespace marlin::headless
