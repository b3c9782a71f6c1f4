// An output file that appears whole or not at all, for both programs: the desktop's
// log.txt and marlin-headless's state, picture, console and trace.
//
// A file is written under a temporary name beside it, then renamed over it, so that
// a full disk or any other failure leaves the old file exactly as it was; the new
// file keeps the old one's permission bits. Through symbolic links the file they
// lead to is replaced and the links kept, a link to a file yet to be made included.
// A file the user may not write is not replaced, as it would not be written in place.
//
// A FIFO, a terminal or another device is a stream with nothing to replace: written
// in place. Its writes never end the program when the reader goes away (SIGPIPE is
// held off) and never wait on a reader for good: a FIFO without one is refused at
// once, and a full one is waited on only up to the stall limit, or until the caller
// gives up. The file standard output or standard error already goes to (/dev/stdout,
// or the file either was redirected to) is written through that descriptor, after
// what it has written, never over it.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "sigpipe_hold.h"

namespace marlin {

class OutputFile {
public:
    // Why the latest open, write or commit failed, for callers that word it themselves.
    enum class Failure {
        None,
        System,               // failureCode() says why
        NamesADirectory,      // the name is a folder's, or ends in '/'
        FolderMissing,        // the folder it would go in does not exist
        FolderNotADirectory,  // what would be its folder is not one
        FolderNotWritable,    // no file may be made in its folder
        NoReader,             // a FIFO that nothing reads from
        Stalled,              // a stream that took nothing for the stall limit
        GaveUp,               // the caller gave up waiting on a stream
    };

    OutputFile() = default;
    ~OutputFile();  // an output never committed leaves nothing behind
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // How long a write may wait on a stream that takes nothing; zero for ever.
    void setStallLimit(std::chrono::milliseconds limit) { stallLimit_ = limit; }
    // Asked whenever a write that waits on a stream wakes (a signal wakes it at once);
    // true ends the wait and fails the write.
    void setGiveUp(std::function<bool()> giveUp) { giveUp_ = std::move(giveUp); }

    // Creates the temporary file, which proves that the destination's folder exists
    // and takes new files; a stream is opened for writing instead, and a FIFO must
    // already have a reader. On failure `error` says why.
    bool open(const std::string& path, std::string& error);
    // Writes into `descriptor` (standard output, say) in place, through a copy of it;
    // `name` stands for it in path().
    bool openDescriptor(int descriptor, const std::string& name, std::string& error);

    bool isOpen() const { return descriptor_ >= 0; }
    // Written in place rather than replaced.
    bool isStream() const { return stream_; }
    bool isTerminal() const;
    // The descriptor written through (standard output or error), or -1.
    int sharedDescriptor() const { return shared_; }
    // The file that is replaced or written: the name given, or where its links lead.
    const std::string& path() const { return path_; }

    // Appends all of `data`; on failure `error` says why.
    bool write(const void* data, std::size_t size, std::string& error);

    // Flushes the file to disk and renames it to its destination, replacing what
    // was there. A stream is only closed. On failure nothing is left behind.
    bool commit(std::string& error);

    // Removes the temporary file; the destination stays as it was.
    void discard();

    Failure failure() const { return failure_; }
    int failureCode() const { return failureCode_; }  // the errno behind the failure, or 0

private:
    bool openStream(const std::string& path, bool fifo, std::string& error);
    bool openTemporary(const std::string& destination, bool exists, const struct stat& old, std::string& error);
    bool waitForRoom(std::chrono::steady_clock::time_point lastProgress, std::string& error);
    bool fail(Failure failure, int code, std::string& error);

    std::string path_;
    std::string temporary_;  // empty when writing in place
    int unfinishedSlot_ = -1;
    int descriptor_ = -1;
    int shared_ = -1;
    bool stream_ = false;
    bool waitBeforeWriting_ = false;  // a blocking pipe, socket or terminal shared with others
    std::chrono::milliseconds stallLimit_{0};
    std::function<bool()> giveUp_;
    std::optional<SigpipeHold> sigpipeHold_;
    Failure failure_ = Failure::None;
    int failureCode_ = 0;
};

// Whether two names lead to the same file: the same file now, or, for a file yet to
// be made, the same name in the same folder once links are followed.
bool leadToSameFile(const std::string& a, const std::string& b);

// Removes every temporary file not yet renamed into place. Safe in a signal handler,
// so that a program ended by a second Ctrl+C leaves nothing half-written behind.
void removeUnfinishedOutputs();

}  // namespace marlin
