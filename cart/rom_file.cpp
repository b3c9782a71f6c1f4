/*
 * Opens the file without blocking, refuses anything but a non-empty regular file, and reads up to
 * kRomBufferSize bytes into a local buffer. Only after the whole read succeeds are the bytes
 * copied into m.rom and the new descriptor kept in place of the old. Every failure closes the new
 * descriptor and fills LoadFailure through fail, so m.rom and the held file stay as they were.
 */
#include "rom_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace marlin {
namespace {

// Always returns false, so a caller can return its result directly.
bool fail(LoadFailure& failure, const std::string& path, const std::string& reason, int errorNumber) {
    failure.message = "Cannot load ROM file \"" + path + "\": " + reason;
    failure.errorNumber = errorNumber;
    return false;
}

}  // namespace

RomFile::~RomFile() { close(); }

void RomFile::close() {
    if (descriptor_ >= 0) ::close(descriptor_);
    // Back to -1, so a second close, or the destructor after one, does nothing.
    descriptor_ = -1;
}

bool RomFile::load(const std::string& path, Machine& m, std::string& error) {
    LoadFailure failure;
    const bool loaded = load(path, m, failure);
    if (!loaded) error = failure.message;
    return loaded;
}

bool RomFile::load(const std::string& path, Machine& m, LoadFailure& failure) {
    // Non-blocking, so that naming a FIFO or a terminal cannot hang the program before it is refused.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int openError = errno;
        return fail(failure, path, std::strerror(openError), openError);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // If fstat itself failed, info is still zeroed, so the file reads as not a directory.
        const bool directory = S_ISDIR(info.st_mode);
        ::close(fd);
        return fail(failure, path, directory ? "it is a directory" : "it is not a regular file",
                    directory ? EISDIR : 0);
    }

    std::array<uint8_t, kRomBufferSize> bytes;
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t count = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        // Read may return fewer bytes than asked, so the loop goes on until the buffer is full or
        // read reports the end.
        if (count == 0) break;
        if (count < 0) {
            if (errno == EINTR) continue;
            const int readError = errno;
            ::close(fd);
            return fail(failure, path, std::strerror(readError), readError);
        }
        filled += static_cast<std::size_t>(count);
    }
    if (filled == 0) {
        ::close(fd);
        return fail(failure, path, "the file is empty", 0);
    }

    // Only the bytes read are copied; an 8 KiB file leaves m.rom from 0x2000 on as it was.
    std::copy_n(bytes.begin(), filled, m.rom.begin());
    // The old file is let go only now, so a failed load keeps it held.
    close();
    descriptor_ = fd;
    return true;
}

}  // namespace marlin
