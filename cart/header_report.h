// The console's verdict on a cartridge header (0x0134-0x014D): which of its
// fields fit a plain 32 KiB ROM for the monochrome console.
#pragma once

#include <string>
#include <vector>

#include "core/host.h"
#include "core/machine.h"

namespace marlin {

// The eleven lines of the report on the header in the memory image, the last one empty.
std::vector<std::string> headerReportLines(const Machine& m);

// Adds the report to the console, one line per field.
void reportHeader(const Machine& m, Host& host);

}  // namespace marlin
