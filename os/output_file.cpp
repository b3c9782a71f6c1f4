#include "output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include "file_io.h"

namespace marlin {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// As many links as the system itself follows before it calls it a loop.
constexpr int kMaxLinks = 40;
// How long a wait on a stream sleeps before it asks again whether to give up. A
// signal wakes it at once; this only catches one that comes just before it sleeps.
constexpr milliseconds kGiveUpCheck{100};

// ---- Temporary files that a signal ending the program must not leave behind ---------

constexpr int kUnfinishedSlots = 16;
struct UnfinishedSlot {
    volatile std::sig_atomic_t used = 0;
    char path[PATH_MAX];
};
UnfinishedSlot unfinished[kUnfinishedSlots];

// Called with every signal blocked, so that none can come between the file's making
// and its being remembered. Returns the slot, or -1 when there is none to spare.
int rememberUnfinished(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int slot = 0; slot < kUnfinishedSlots; ++slot) {
        if (unfinished[slot].used) continue;
        std::memcpy(unfinished[slot].path, path.c_str(), path.size() + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);  // the name is whole before a handler may read it
        unfinished[slot].used = 1;
        return slot;
    }
    return -1;
}

// After the file was renamed or removed: a handler that runs in between finds nothing to remove.
void forgetUnfinished(int slot) {
    if (slot >= 0) unfinished[slot].used = 0;
}

// Holds off every signal that can be held while it lives.
class AllSignalsHeld {
public:
    AllSignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, &previous_);
    }
    ~AllSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    AllSignalsHeld(const AllSignalsHeld&) = delete;
    AllSignalsHeld& operator=(const AllSignalsHeld&) = delete;

private:
    sigset_t previous_;
};

// ---- Where a name leads -------------------------------------------------------------

struct Destination {
    std::string path;  // the name, or where its links lead
    bool exists = false;
    struct stat info {};
    int error = 0;  // why it could not be followed, if it could not
};

// Follows symbolic links by hand, relative to where each link lies, so that no path
// grows longer than the user's own and a link to a file yet to be made leads to where
// it will be.
Destination followLinks(const std::string& path) {
    Destination destination{path};
    for (int links = 0;; ++links) {
        if (::lstat(destination.path.c_str(), &destination.info) != 0) {
            // Not there yet. A name under something that is not a folder is left to the folder check.
            if (errno != ENOENT && errno != ENOTDIR) destination.error = errno;
            return destination;
        }
        if (!S_ISLNK(destination.info.st_mode)) {
            destination.exists = true;
            return destination;
        }
        if (links == kMaxLinks) {
            destination.error = ELOOP;
            return destination;
        }
        const auto size = destination.info.st_size > 0 ? static_cast<std::size_t>(destination.info.st_size) : PATH_MAX;
        std::vector<char> target(size + 1);
        const ssize_t length = ::readlink(destination.path.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) {
            destination.error = length < 0 ? errno : length == 0 ? ENOENT : ENAMETOOLONG;
            return destination;
        }
        const std::string next(target.data(), static_cast<std::size_t>(length));
        destination.path = next.front() == '/' ? next : folderOf(destination.path) + '/' + next;
    }
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool isFileOf(const struct stat& file, int descriptor) {
    struct stat open {};
    return ::fstat(descriptor, &open) == 0 && sameFile(file, open);
}

// Hidden, beside the file it replaces, so that the rename stays within one file
// system; the name is cut so that the temporary's fits wherever the file's does.
std::string temporaryName(const std::string& folder, const std::string& name) {
    constexpr std::size_t kDecoration = 8;  // the leading dot and ".XXXXXX"
    const std::size_t kept = std::min(name.size(), std::size_t{NAME_MAX} - kDecoration);
    return (folder == "/" ? "" : folder) + "/." + name.substr(0, kept) + ".XXXXXX";
}

// Read-write for everyone the user's umask lets in, as a newly created file gets.
mode_t newFilePermissions() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string describe(OutputFile::Failure failure, int code, const std::string& path, milliseconds stallLimit) {
    using Failure = OutputFile::Failure;
    const std::string folder = folderOf(path);
    switch (failure) {
    case Failure::NamesADirectory: return "it names a directory, not a file";
    case Failure::FolderMissing: return "the directory \"" + folder + "\" does not exist";
    case Failure::FolderNotADirectory: return "\"" + folder + "\" is not a directory";
    case Failure::FolderNotWritable: return "the directory \"" + folder + "\" is not writable";
    case Failure::NoReader: return "nothing is reading from it";
    case Failure::Stalled: return "nothing has been read from it for " + std::to_string(stallLimit.count()) + " ms";
    case Failure::GaveUp: return "interrupted while waiting for its reader";
    case Failure::None:
    case Failure::System: break;
    }
    return std::strerror(code);
}

}  // namespace

void removeUnfinishedOutputs() {
    for (UnfinishedSlot& slot : unfinished) {
        if (slot.used) ::unlink(slot.path);
    }
}

bool leadToSameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    struct stat first {};
    struct stat second {};
    const bool firstThere = ::stat(a.c_str(), &first) == 0;
    const bool secondThere = ::stat(b.c_str(), &second) == 0;
    if (firstThere || secondThere) return firstThere && secondThere && sameFile(first, second);
    // Neither is there yet: the same name in the same folder.
    const Destination one = followLinks(a), other = followLinks(b);
    return fileNameOf(one.path) == fileNameOf(other.path) && ::stat(folderOf(one.path).c_str(), &first) == 0 &&
           ::stat(folderOf(other.path).c_str(), &second) == 0 && sameFile(first, second);
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::fail(Failure failure, int code, std::string& error) {
    failure_ = failure;
    failureCode_ = code;
    error = describe(failure, code, path_, stallLimit_);
    return false;
}

bool OutputFile::open(const std::string& path, std::string& error) {
    discard();
    path_ = path;
    failure_ = Failure::None;
    failureCode_ = 0;
    struct stat info {};
    const bool reachable = ::stat(path.c_str(), &info) == 0;
    if (fileNameOf(path).empty() || (reachable && S_ISDIR(info.st_mode))) {
        return fail(Failure::NamesADirectory, EISDIR, error);
    }
    if (reachable) {
        // The file our own output already goes to: written after what is there, not over it.
        for (const int standard : {STDOUT_FILENO, STDERR_FILENO}) {
            if (isFileOf(info, standard)) return openDescriptor(standard, path, error);
        }
        // A FIFO, terminal or device: a stream to write into, not a file to replace.
        if (!S_ISREG(info.st_mode)) return openStream(path, S_ISFIFO(info.st_mode), error);
    }
    const Destination destination = followLinks(path);
    path_ = destination.path;
    if (destination.error != 0) return fail(Failure::System, destination.error, error);
    if (destination.exists && !S_ISREG(destination.info.st_mode)) {
        return openStream(destination.path, S_ISFIFO(destination.info.st_mode), error);
    }
    return openTemporary(destination.path, destination.exists, destination.info, error);
}

bool OutputFile::openTemporary(const std::string& destination, bool exists, const struct stat& old,
                               std::string& error) {
    const std::string folder = folderOf(destination);
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        return fail(errno == ENOENT ? Failure::FolderMissing : Failure::System, errno, error);
    }
    if (!S_ISDIR(info.st_mode)) return fail(Failure::FolderNotADirectory, ENOTDIR, error);
    // Replacing a file takes only the folder's permission: one that may not be written
    // stays as it is, as it would if it were written in place.
    if (exists && ::faccessat(AT_FDCWD, destination.c_str(), W_OK, AT_EACCESS) != 0) {
        return fail(Failure::System, errno, error);
    }

    std::string name = temporaryName(folder, fileNameOf(destination));
    int descriptor = -1;
    int makeError = 0;
    {
        const AllSignalsHeld held;
        descriptor = ::mkostemp(name.data(), O_CLOEXEC);
        makeError = errno;
        if (descriptor >= 0) unfinishedSlot_ = rememberUnfinished(name);
    }
    if (descriptor < 0) {
        return fail(makeError == EACCES || makeError == EROFS ? Failure::FolderNotWritable : Failure::System, makeError,
                    error);
    }
    descriptor_ = descriptor;
    temporary_ = name;
    if (exists) {
        // The old file's owner and group where they may be given (root may give any,
        // others their own groups), and its permission bits in any case.
        if (::fchown(descriptor_, old.st_uid, old.st_gid) != 0) {
            // The new file is then the writer's own, as a file written afresh would be.
        }
        if (::fchmod(descriptor_, old.st_mode & 07777) != 0) return fail(Failure::System, errno, error);
    } else if (::fchmod(descriptor_, newFilePermissions()) != 0) {
        return fail(Failure::System, errno, error);
    }
    return true;
}

bool OutputFile::openStream(const std::string& path, bool fifo, std::string& error) {
    // Never waiting on a FIFO's reader: without one, opening fails at once. The
    // description is ours alone, so it may stay non-blocking.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        return fail(errno == ENXIO && fifo ? Failure::NoReader : Failure::System, errno, error);
    }
    descriptor_ = descriptor;
    stream_ = true;
    sigpipeHold_.emplace();
    return true;
}

bool OutputFile::openDescriptor(int descriptor, const std::string& name, std::string& error) {
    discard();
    path_ = name;
    failure_ = Failure::None;
    failureCode_ = 0;
    const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    if (copy < 0) return fail(Failure::System, errno, error);
    descriptor_ = copy;
    shared_ = descriptor;
    stream_ = true;
    // Its description is shared with whoever started us, so it stays as blocking as it
    // was; a pipe, socket or terminal is then written only when it has room. Files and
    // other devices (/dev/null) take every write at once, in blocks as large as they come.
    struct stat info {};
    const bool mayBlock =
        ::fstat(copy, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) || ::isatty(copy) == 1);
    waitBeforeWriting_ = mayBlock && (::fcntl(copy, F_GETFL) & O_NONBLOCK) == 0;
    sigpipeHold_.emplace();
    return true;
}

bool OutputFile::isTerminal() const { return descriptor_ >= 0 && ::isatty(descriptor_) == 1; }

bool OutputFile::write(const void* data, std::size_t size, std::string& error) {
    if (descriptor_ < 0) return fail(Failure::System, EBADF, error);
    const char* bytes = static_cast<const char*>(data);
    Clock::time_point lastProgress = stream_ ? Clock::now() : Clock::time_point{};
    while (size > 0) {
        // At most what a pipe takes whole once it has room, so that the write cannot block.
        if (waitBeforeWriting_ && !waitForRoom(lastProgress, error)) return false;
        const std::size_t chunk = waitBeforeWriting_ ? std::min(size, std::size_t{PIPE_BUF}) : size;
        const ssize_t written = ::write(descriptor_, bytes, chunk);
        if (written > 0) {
            bytes += written;
            size -= static_cast<std::size_t>(written);
            if (stream_) lastProgress = Clock::now();
            continue;
        }
        if (written == 0) return fail(Failure::System, EIO, error);  // nothing taken and no reason given
        if (errno == EINTR) {
            if (giveUp_ && giveUp_()) return fail(Failure::GaveUp, EINTR, error);
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) return fail(Failure::System, errno, error);
        if (!waitForRoom(lastProgress, error)) return false;
    }
    return true;
}

// Waits until the stream has room, the stall limit passes or the caller gives up.
bool OutputFile::waitForRoom(Clock::time_point lastProgress, std::string& error) {
    for (;;) {
        if (giveUp_ && giveUp_()) return fail(Failure::GaveUp, EINTR, error);
        int timeout = -1;
        if (stallLimit_.count() > 0) {
            const auto waited = std::chrono::duration_cast<milliseconds>(Clock::now() - lastProgress);
            if (waited >= stallLimit_) return fail(Failure::Stalled, ETIMEDOUT, error);
            timeout = static_cast<int>((stallLimit_ - waited).count());
        }
        if (giveUp_) {
            timeout = timeout < 0 ? static_cast<int>(kGiveUpCheck.count())
                                  : std::min(timeout, static_cast<int>(kGiveUpCheck.count()));
        }
        pollfd ready{descriptor_, POLLOUT, 0};
        const int count = ::poll(&ready, 1, timeout);
        if (count > 0) return true;  // room, or an error that the write will tell
        if (count < 0 && errno != EINTR) return fail(Failure::System, errno, error);
    }
}

bool OutputFile::commit(std::string& error) {
    if (descriptor_ < 0) return fail(Failure::System, EBADF, error);
    if (!stream_) {
        // On the disk before it takes the old file's place, so that a crash cannot leave an empty file.
        if (::fsync(descriptor_) != 0) {
            fail(Failure::System, errno, error);
            discard();
            return false;
        }
    }
    const int closed = ::close(descriptor_);
    const int closeError = errno;
    descriptor_ = -1;
    if (closed != 0 && closeError != EINTR) {
        fail(Failure::System, closeError, error);
        discard();
        return false;
    }
    if (!temporary_.empty()) {
        if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
            fail(Failure::System, errno, error);
            discard();
            return false;
        }
        temporary_.clear();
        forgetUnfinished(unfinishedSlot_);
        unfinishedSlot_ = -1;
    }
    discard();
    return true;
}

void OutputFile::discard() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    forgetUnfinished(unfinishedSlot_);
    unfinishedSlot_ = -1;
    shared_ = -1;
    stream_ = false;
    waitBeforeWriting_ = false;
    sigpipeHold_.reset();
}

}  // namespace marlin
