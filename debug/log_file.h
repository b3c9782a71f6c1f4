// log.txt, the file the console's save writes: 8-bit lines, each ended by CR LF.
//
// Written by the output file both programs share (os/output_file.h): whole or not at
// all, so that a full disk or any other failure leaves the old log.txt exactly as it
// was; through a symbolic link the file it leads to is replaced and the link kept; a
// FIFO or a device named log.txt is written in place, without ever waiting on a
// reader for long and without the program dying when the reader goes away.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "os/output_file.h"

namespace marlin {

// Every failure throws std::runtime_error with a message that names the file and
// the reason, for the user to read.
class LogFileWriter {
public:
    // How long a stream may take nothing before the save gives up: the whole
    // program waits meanwhile.
    static constexpr std::chrono::milliseconds kStallLimit{3000};

    explicit LogFileWriter(std::string path, std::chrono::milliseconds stallLimit = kStallLimit);
    LogFileWriter(const LogFileWriter&) = delete;
    LogFileWriter& operator=(const LogFileWriter&) = delete;

    // Writes one line, without its line end, and CR LF after it.
    void writeLine(std::string_view line);
    // Writes out what is buffered and puts the file in place. Without it, the
    // temporary file goes and the old file stays.
    void commit();

private:
    void flush();
    [[noreturn]] void fail();

    std::string path_;  // as the user named it, for messages
    std::chrono::milliseconds stallLimit_;
    OutputFile file_;
    std::string buffer_;
};

}  // namespace marlin
