#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace marlin::headless {
namespace {

std::string directoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Read-write for everyone the user's umask allows, as a newly created file gets.
mode_t usualPermissions() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::string cannotWrite(const std::string& what, const std::string& path, const std::string& reason) {
    return "cannot write the " + what + " to '" + path + "': " + reason;
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::open(const std::string& path, std::string& error) {
    discard();
    const std::string directory = directoryOf(path);
    struct stat info {};
    if (::stat(directory.c_str(), &info) != 0) {
        error = errno == ENOENT ? "the directory '" + directory + "' does not exist" : std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        error = "'" + directory + "' is not a directory";
        return false;
    }
    if (baseNameOf(path).empty() || (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) {
        error = "it names a directory, not a file";
        return false;
    }

    std::string temporary = (directory == "/" ? "" : directory) + "/." + baseNameOf(path) + ".XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        error = errno == EACCES || errno == EROFS ? "the directory '" + directory + "' is not writable"
                                                  : std::string(std::strerror(errno));
        return false;
    }
    path_ = path;
    temporaryPath_ = name.data();
    descriptor_ = fd;
    return true;
}

bool OutputFile::write(const void* data, std::size_t size, std::string& error) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t count = ::write(descriptor_, bytes, size);
        if (count < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            return false;
        }
        bytes += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

bool OutputFile::commit(std::string& error) {
    if (::fchmod(descriptor_, usualPermissions()) != 0 || ::fsync(descriptor_) != 0) {
        error = std::strerror(errno);
        discard();
        return false;
    }
    const int closed = ::close(descriptor_);
    descriptor_ = -1;
    if (closed != 0 || std::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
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
    if (!temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
}

}  // namespace marlin::headless
