// marlin-headless's output files: written whole or not at all by the output file the
// desktop program's log.txt uses too (os/output_file.h). A FIFO, terminal or device
// (a pipe to another program, /dev/null), or the file standard output or standard
// error already goes to (/dev/stdout), is a stream with nothing to replace: written
// in place.
#pragma once

#include <string>

#include "os/output_file.h"

namespace marlin::headless {

using marlin::OutputFile;

// The message for a file that cannot be written, naming what it was for.
std::string cannotWrite(const std::string& what, const std::string& path, const std::string& reason);

}  // namespace marlin::headless
