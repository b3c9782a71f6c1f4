/*
 * Splits paths at their last '/', and writes a buffer in a loop that goes on until every byte is
 * taken or a real error occurs.
 */
#include "file_io.h"

#include <unistd.h>

#include <cerrno>

namespace marlin {

std::string fileNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // "/log.txt" gives "/", and "out/log.txt" gives "out".
    return slash == 0 ? "/" : path.substr(0, slash);
}

int writeAll(int descriptor, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t count = ::write(descriptor, bytes, size);
        if (count < 0) {
            // A signal interrupted the write before it took anything, so the same bytes are
            // written again.
            if (errno == EINTR) continue;
            return errno;
        }
        if (count == 0) return EIO;  // nothing taken and no reason given: asking again would spin
        bytes += count;
        size -= static_cast<std::size_t>(count);
    }
    return 0;
}

}  // namespace marlin
