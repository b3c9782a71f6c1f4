#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cart/file_io.h"

namespace marlin::headless {
namespace {

std::string directoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool isStandardOutput(const struct stat& file, int descriptor) {
    struct stat output {};
    return ::fstat(descriptor, &output) == 0 && output.st_dev == file.st_dev && output.st_ino == file.st_ino;
}

// Read-write for everyone the user's umask allows, as a newly created file gets.
mode_t usualPermissions() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::string cannotWrite(const std::string& what, const std::string& path, const std::string& reason) {
    return "cannot write the " + what + " to \"" + path + "\": " + reason;
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::open(const std::string& path, std::string& error) {
    discard();
    struct stat info {};
    const bool exists = ::stat(path.c_str(), &info) == 0;
    if (fileNameOf(path).empty() || (exists && S_ISDIR(info.st_mode))) {
        error = "it names a directory, not a file";
        errorNumber_ = EISDIR;
        return false;
    }
    // A FIFO, terminal or device, or the file our own output already goes to
    // (/dev/stdout): a stream to write into, not a file to replace.
    if (exists && !S_ISREG(info.st_mode)) return openStream(path, O_NONBLOCK, error);
    if (exists && (isStandardOutput(info, STDOUT_FILENO) || isStandardOutput(info, STDERR_FILENO))) {
        return openStream(path, O_APPEND, error);
    }

    // Through a symbolic link the file it points to is replaced, and the link kept.
    std::string destination = path;
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (!resolved) {
            errorNumber_ = errno;
            error = "it is a link whose target cannot be reached: " + std::string(std::strerror(errno));
            return false;
        }
        destination = resolved;
        std::free(resolved);
    }

    const std::string directory = directoryOf(destination);
    if (::stat(directory.c_str(), &info) != 0) {
        errorNumber_ = errno;
        error = errno == ENOENT ? "the directory \"" + directory + "\" does not exist" : std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        error = "\"" + directory + "\" is not a directory";
        errorNumber_ = ENOTDIR;
        return false;
    }

    std::string temporary = (directory == "/" ? "" : directory) + "/." + fileNameOf(destination) + ".XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        errorNumber_ = errno;
        error = errno == EACCES || errno == EROFS ? "the directory \"" + directory + "\" is not writable"
                                                  : std::string(std::strerror(errno));
        return false;
    }
    path_ = destination;
    temporaryPath_ = name.data();
    descriptor_ = fd;
    return true;
}

bool OutputFile::openStream(const std::string& path, int flags, std::string& error) {
    // Non-blocking at first, so that a FIFO nobody reads is refused now rather than hanging the run at its end.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags);
    if (fd < 0) {
        errorNumber_ = errno;
        error = errno == ENXIO ? "nothing is reading from it" : std::string(std::strerror(errno));
        return false;
    }
    ::fcntl(fd, F_SETFL, (::fcntl(fd, F_GETFL) & ~O_NONBLOCK) | (flags & O_APPEND));
    path_ = path;
    descriptor_ = fd;
    stream_ = true;
    return true;
}

bool OutputFile::write(const void* data, std::size_t size, std::string& error) {
    const int failed = writeAll(descriptor_, data, size);
    if (failed != 0) {
        errorNumber_ = failed;
        error = std::strerror(failed);
    }
    return failed == 0;
}

bool OutputFile::commit(std::string& error) {
    if (stream_) {
        const int closed = ::close(descriptor_);
        descriptor_ = -1;
        stream_ = false;
        if (closed != 0) {
            errorNumber_ = errno;
            error = std::strerror(errno);
        }
        return closed == 0;
    }
    if (::fchmod(descriptor_, usualPermissions()) != 0 || ::fsync(descriptor_) != 0) {
        errorNumber_ = errno;
        error = std::strerror(errno);
        discard();
        return false;
    }
    const int closed = ::close(descriptor_);
    descriptor_ = -1;
    if (closed != 0 || std::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
        errorNumber_ = errno;
        error = std::strerror(errno);
        ::unlink(temporaryPath_.c_str());
        temporaryPath_.clear();
        return false;
    }
    temporaryPath_.clear();
    return true;
}

void OutputFile::discard() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    stream_ = false;
    if (!temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
}

}  // namespace marlin::headless
