/*
 * Builds the message for an output that cannot be written, naming its path.
 */
#include "output_file.h"

namespace marlin::headless {

std::string cannotWrite(const std::string& what, const std::string& path, const std::string& reason) {
    return "cannot write the " + what + " to \"" + path + "\": " + reason;
}

}  // namespace marlin::headless
