// An output file that appears whole or not at all: written under a temporary name
// beside its destination, then renamed over it (over the file a symbolic link points
// to, keeping the link). A FIFO, terminal or device named as the destination (a pipe
// to another program, /dev/null), or the file standard output or standard error
// already goes to (/dev/stdout), is a stream with nothing to replace: written in place.
#pragma once

#include <cstddef>
#include <string>

namespace marlin::headless {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();   // an output never committed leaves nothing behind
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file, which proves that the destination's directory
    // exists and takes new files; a stream is opened for writing instead, and a FIFO
    // must already have a reader. On failure `error` says why.
    bool open(const std::string& path, std::string& error);

    bool isOpen() const { return descriptor_ >= 0; }
    const std::string& path() const { return path_; }

    // Appends all of `data`; on failure `error` says why.
    bool write(const void* data, std::size_t size, std::string& error);

    // Gives the file the usual permissions, flushes it to disk and renames it to its
    // destination, replacing what was there. A stream is only closed.
    bool commit(std::string& error);

    // Removes the temporary file; the destination stays as it was.
    void discard();

    // The system's error number behind the latest failure, for callers that raise
    // errors by kind (EISDIR, ENOENT, EACCES, ...).
    int errorNumber() const { return errorNumber_; }

private:
    bool openStream(const std::string& path, int flags, std::string& error);

    std::string path_;
    std::string temporaryPath_;
    int descriptor_ = -1;
    bool stream_ = false;
    int errorNumber_ = 0;
};

// The message for a file that cannot be written, naming what it was for.
std::string cannotWrite(const std::string& what, const std::string& path, const std::string& reason);

}  // namespace marlin::headless
