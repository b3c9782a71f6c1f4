// Console lines are 8-bit text a ROM chose: a cartridge title is any 16 bytes. On a
// terminal, control bytes among them would drive it (set its title, clear it, move
// the cursor), so there they are shown as text instead; files and pipes get the
// bytes as they are.
#pragma once

#include <string>
#include <string_view>

namespace marlin::headless {

// Appends `line` to `out`, each control byte of 8-bit text (0x00-0x1F, 0x7F and
// 0x80-0x9F) written as \xHH, upper-case: ESC becomes "\x1B".
void appendForTerminal(std::string& out, std::string_view line);

}  // namespace marlin::headless
