// Small file helpers shared by the ROM loader, the output files of both programs and
// the fuzzers.
#pragma once

#include <cstddef>
#include <string>

namespace marlin {

// The last component of a path, as captions show it; empty when the path ends in '/'.
std::string fileNameOf(const std::string& path);

// The folder a path's last component lies in: "." for a bare name, "/" at the root.
std::string folderOf(const std::string& path);

// Writes all `size` bytes to `descriptor`, going on after interruptions and partial
// writes. Returns 0, or the errno of the write that failed.
int writeAll(int descriptor, const void* data, std::size_t size);

}  // namespace marlin
