// log.txt, the file the console's save writes: 8-bit lines, each ended by CR LF.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace marlin {

// Every failure throws std::runtime_error with a message that names the file and
// the reason, for the user to read.
class LogFileWriter {
public:
    // Creates the file, or empties the one there.
    explicit LogFileWriter(std::string path);
    ~LogFileWriter();
    LogFileWriter(const LogFileWriter&) = delete;
    LogFileWriter& operator=(const LogFileWriter&) = delete;

    // Writes one line, without its line end, and CR LF after it.
    void writeLine(std::string_view line);
    // Writes out what is buffered and closes the file.
    void commit();

private:
    void write(std::string_view bytes);
    [[noreturn]] void fail(int error) const;

    std::string path_;
    std::FILE* file_;
};

}  // namespace marlin
