/*
 * Buffers the log's lines with CR LF ends and hands them to the output file in batches; opening,
 * writing and committing each end in fail() when the file reports an error, which words the
 * failure kind as a message and throws.
 */
#include "log_file.h"

#include <cstring>
#include <stdexcept>
#include <utility>

namespace marlin {
namespace {

// The buffer goes to the file once it reaches 64 KiB, so a long log costs few writes.
constexpr std::size_t kBufferBytes = std::size_t{64} << 10;

}  // namespace

LogFileWriter::LogFileWriter(std::string path, std::chrono::milliseconds stallLimit)
    : path_(std::move(path)), stallLimit_(stallLimit) {
    file_.setStallLimit(stallLimit_);
    std::string ignored;  // worded below, as the console words it
    if (!file_.open(path_, ignored)) fail();
}

void LogFileWriter::writeLine(std::string_view line) {
    buffer_ += line;
    buffer_ += "\r\n";
    if (buffer_.size() >= kBufferBytes) flush();
}

void LogFileWriter::commit() {
    flush();
    std::string ignored;
    if (!file_.commit(ignored)) fail();
}

void LogFileWriter::flush() {
    std::string ignored;
    if (!file_.write(buffer_.data(), buffer_.size(), ignored)) fail();
    buffer_.clear();
}

// A FIFO without a reader and a stall get their own wording, the stall with its limit in ms (3000
// by default); any other failure is worded by strerror of the file's failure code. The output is
// discarded before the exception leaves.
void LogFileWriter::fail() {
    std::string reason;
    switch (file_.failure()) {
    case OutputFile::Failure::NoReader: reason = "it is a FIFO that nothing reads from"; break;
    case OutputFile::Failure::Stalled:
        reason = "nothing has been read from it for " + std::to_string(stallLimit_.count()) + " ms";
        break;
    default: reason = std::strerror(file_.failureCode()); break;
    }
    file_.discard();
    throw std::runtime_error("Cannot write the log to \"" + path_ + "\": " + reason);
}

}  // namespace marlin
