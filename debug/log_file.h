// log.txt, the file the console's save writes: 8-bit lines, each ended by CR LF.
//
// A file is written whole or not at all: under a temporary name beside it, then
// renamed over it, so that a full disk or any other failure leaves the old log.txt
// exactly as it was. Through a symbolic link the file it leads to is replaced and
// the link kept. A FIFO or a device named log.txt is a stream with nothing to
// replace: written in place, without ever waiting on a reader for long and without
// the program dying when the reader goes away.
#pragma once

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace marlin {

// Keeps SIGPIPE off this thread while it lives, so that writing to a pipe whose
// reader has gone fails with EPIPE instead of ending the program; a SIGPIPE raised
// meanwhile is taken off the thread before the old signal mask returns.
class SigpipeHold {
public:
    SigpipeHold();
    ~SigpipeHold();
    SigpipeHold(const SigpipeHold&) = delete;
    SigpipeHold& operator=(const SigpipeHold&) = delete;

private:
    sigset_t previous_;
    bool wasPending_ = false;
};

// Every failure throws std::runtime_error with a message that names the file and
// the reason, for the user to read.
class LogFileWriter {
public:
    // How long a stream may take nothing before the save gives up: the whole
    // program waits meanwhile.
    static constexpr std::chrono::milliseconds kStallLimit{3000};

    explicit LogFileWriter(std::string path, std::chrono::milliseconds stallLimit = kStallLimit);
    // Without commit, the temporary file goes and the old file stays.
    ~LogFileWriter();
    LogFileWriter(const LogFileWriter&) = delete;
    LogFileWriter& operator=(const LogFileWriter&) = delete;

    // Writes one line, without its line end, and CR LF after it.
    void writeLine(std::string_view line);
    // Writes out what is buffered and puts the file in place.
    void commit();

private:
    void openStream(bool fifo);
    void openTemporary(bool exists, const struct stat& old);
    void flush();
    void writeAll(const char* bytes, std::size_t size);
    void discard();
    [[noreturn]] void fail(int error);
    [[noreturn]] void fail(const std::string& reason);

    std::string path_;          // as the user named it, for messages
    std::string destination_;   // the file that is replaced: path_ or where its links lead
    std::string temporary_;     // empty when writing in place
    std::chrono::milliseconds stallLimit_;
    int descriptor_ = -1;
    std::string buffer_;
    std::optional<SigpipeHold> sigpipeHold_;
};

}  // namespace marlin
