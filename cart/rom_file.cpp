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

std::string failure(const std::string& path, const std::string& reason) {
    return "Cannot load ROM file \"" + path + "\": " + reason;
}

}  // namespace

RomFile::~RomFile() { close(); }

void RomFile::close() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
}

bool RomFile::load(const std::string& path, Machine& m, std::string& error) {
    // Non-blocking, so that naming a FIFO or a terminal cannot hang the program before it is refused.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = failure(path, std::strerror(errno));
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = failure(path, S_ISDIR(info.st_mode) ? "it is a directory" : "it is not a regular file");
        ::close(fd);
        return false;
    }

    std::array<uint8_t, kRomBufferSize> bytes;
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t count = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (count == 0) break;
        if (count < 0) {
            if (errno == EINTR) continue;
            error = failure(path, std::strerror(errno));
            ::close(fd);
            return false;
        }
        filled += static_cast<std::size_t>(count);
    }
    if (filled == 0) {
        error = failure(path, "the file is empty");
        ::close(fd);
        return false;
    }

    std::copy_n(bytes.begin(), filled, m.rom.begin());
    close();
    descriptor_ = fd;
    return true;
}

}  // namespace marlin
