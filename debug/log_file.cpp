#include "log_file.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

namespace marlin {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kBufferBytes = std::size_t{64} << 10;
// As many links as the system itself follows before it calls it a loop.
constexpr int kMaxLinks = 40;

sigset_t sigpipeOnly() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Read-write for everyone the user's umask lets in, as a newly created file gets.
mode_t newFilePermissions() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

SigpipeHold::SigpipeHold() {
    const sigset_t pipe = sigpipeOnly();
    ::pthread_sigmask(SIG_BLOCK, &pipe, &previous_);
    sigset_t pending;
    wasPending_ = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE);
}

SigpipeHold::~SigpipeHold() {
    // One that was waiting before belongs to someone else.
    if (!wasPending_) {
        const sigset_t pipe = sigpipeOnly();
        const timespec noWait{};
        while (::sigtimedwait(&pipe, nullptr, &noWait) == SIGPIPE) continue;
    }
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

LogFileWriter::LogFileWriter(std::string path, std::chrono::milliseconds stallLimit)
    : path_(std::move(path)), destination_(path_), stallLimit_(stallLimit) {
    // Through symbolic links, to the file they lead to: that one is replaced, the links stay.
    // Followed by hand, and relative to where each link lies, so that no path grows longer
    // than the user's own and a link to a file yet to be made leads to where it will be.
    struct stat info {};
    bool exists = false;
    for (int links = 0;; ++links) {
        if (::lstat(destination_.c_str(), &info) != 0) {
            if (errno != ENOENT) fail(errno);
            break;
        }
        if (!S_ISLNK(info.st_mode)) {
            exists = true;
            break;
        }
        if (links == kMaxLinks) fail(ELOOP);
        std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
        const ssize_t length = ::readlink(destination_.c_str(), target.data(), target.size());
        if (length < 0) fail(errno);
        if (length == 0) fail(ENOENT);
        if (static_cast<std::size_t>(length) >= target.size()) fail(ENAMETOOLONG);
        std::string next(target.data(), static_cast<std::size_t>(length));
        destination_ = next.front() == '/' ? next : folderOf(destination_) + '/' + next;
    }
    if (exists && S_ISDIR(info.st_mode)) fail(EISDIR);
    if (exists && !S_ISREG(info.st_mode)) {
        openStream(S_ISFIFO(info.st_mode));
        return;
    }
    openTemporary(exists, info);
}

LogFileWriter::~LogFileWriter() { discard(); }

void LogFileWriter::openStream(bool fifo) {
    // Never waiting on a FIFO's reader: without one, opening fails at once.
    const int descriptor = ::open(destination_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENXIO && fifo) fail("it is a FIFO that nothing reads from");
        fail(errno);
    }
    descriptor_ = descriptor;
    sigpipeHold_.emplace();
}

void LogFileWriter::openTemporary(bool exists, const struct stat& old) {
    // Replacing a file takes only the folder's permission: one that may not be
    // written stays as it is, as it would if it were written in place.
    if (exists && ::faccessat(AT_FDCWD, destination_.c_str(), W_OK, AT_EACCESS) != 0) fail(errno);
    // Hidden, beside the file it replaces, so that the rename stays within one file system.
    std::string name = folderOf(destination_) + "/." + baseNameOf(path_) + ".XXXXXX";
    const int descriptor = ::mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0) fail(errno);
    descriptor_ = descriptor;
    temporary_ = name;
    if (exists) {
        // The old file's owner and group where they may be given (root may give any,
        // others their own groups), and its permission bits in any case.
        if (::fchown(descriptor_, old.st_uid, old.st_gid) != 0) {
            // The new log.txt is then the writer's own, as a file written afresh would be.
        }
        if (::fchmod(descriptor_, old.st_mode & 07777) != 0) fail(errno);
    } else if (::fchmod(descriptor_, newFilePermissions()) != 0) {
        fail(errno);
    }
}

void LogFileWriter::writeLine(std::string_view line) {
    buffer_ += line;
    buffer_ += "\r\n";
    if (buffer_.size() >= kBufferBytes) flush();
}

void LogFileWriter::commit() {
    flush();
    if (temporary_.empty()) {
        const int closed = ::close(descriptor_);
        descriptor_ = -1;
        if (closed != 0) fail(errno);
        return;
    }
    // On the disk before it takes the old file's place, so that a crash cannot leave an empty log.txt.
    if (::fsync(descriptor_) != 0) fail(errno);
    const int closed = ::close(descriptor_);
    descriptor_ = -1;
    if (closed != 0) fail(errno);
    if (::rename(temporary_.c_str(), destination_.c_str()) != 0) fail(errno);
    temporary_.clear();
}

void LogFileWriter::flush() {
    writeAll(buffer_.data(), buffer_.size());
    buffer_.clear();
}

void LogFileWriter::writeAll(const char* bytes, std::size_t size) {
    Clock::time_point lastProgress = Clock::now();
    while (size > 0) {
        const ssize_t written = ::write(descriptor_, bytes, size);
        if (written > 0) {
            bytes += written;
            size -= static_cast<std::size_t>(written);
            lastProgress = Clock::now();
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) fail(errno);
        // A full FIFO: wait for its reader to make room, but not for ever.
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastProgress);
        if (waited >= stallLimit_) {
            fail("nothing has been read from it for " + std::to_string(stallLimit_.count()) + " ms");
        }
        pollfd ready{descriptor_, POLLOUT, 0};
        if (::poll(&ready, 1, static_cast<int>((stallLimit_ - waited).count())) < 0 && errno != EINTR) fail(errno);
    }
}

void LogFileWriter::discard() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

void LogFileWriter::fail(int error) { fail(std::strerror(error)); }

void LogFileWriter::fail(const std::string& reason) {
    discard();
    sigpipeHold_.reset();
    throw std::runtime_error("Cannot write the log to \"" + path_ + "\": " + reason);
}

}  // namespace marlin
