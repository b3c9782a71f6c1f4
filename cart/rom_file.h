// Reading a cartridge image into the ROM buffer.
#pragma once

#include <string>

#include "core/machine.h"
#include "os/file_io.h"  // fileNameOf, for the captions of the loaded file

namespace marlin {

// Why a load failed: the sentence to show, and the system's error number behind it
// (0 when the file was read but holds nothing to run, or is not a regular file),
// for callers that tell a missing file from an unreadable one.
struct LoadFailure {
    std::string message;
    int errorNumber = 0;
};

// The file of the latest load. It is held open from the load until emulation is
// stopped for good, so the file in use stays pinned; nothing is read from it later.
class RomFile {
public:
    RomFile() = default;
    ~RomFile();
    RomFile(const RomFile&) = delete;
    RomFile& operator=(const RomFile&) = delete;

    // Reads the first 32 KiB of `path` (all of a shorter file) into the start of
    // m.rom; the rest of the buffer keeps what it held. Only regular files are
    // accepted, and an empty one holds nothing to run. On failure the buffer and
    // the file held open so far are untouched, and `error` says what went wrong.
    bool load(const std::string& path, Machine& m, LoadFailure& failure);
    bool load(const std::string& path, Machine& m, std::string& error);

    // Lets go of the file; harmless when none is held.
    void close();
    bool isOpen() const { return descriptor_ >= 0; }

private:
    int descriptor_ = -1;
};

}  // namespace marlin
