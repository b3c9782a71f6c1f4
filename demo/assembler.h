// A small assembler for the SM83's main opcode page: text in, bytes out.
//
// Syntax, case-insensitive apart from symbol names:
//   label:  .local:  name equ expr      ; comment
//   ld a,(hl+)   ld (hl-),a   ldh (n),a   ld (c),a   ld hl,sp+e   add sp,e
//   jr nz,label  jp (hl)   call label   rst $38   push af ...   (the whole main page)
//   db 1,"text"  dw label  ds count[,fill]  org address
// Numbers: $FF, 0xFF, %0101, 0b0101, 255, 'c'; `$` alone is the current address.
// Operators: + - * / % & | ^ << >> ~, parentheses, low(x), high(x).
// Labels starting with '.' belong to the latest label without one.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace marlin {

// Bad input: the message names the line (counted from 1) and what is wrong with it.
class AssemblyError : public std::runtime_error {
public:
    AssemblyError(int line, const std::string& message);
    int line() const { return line_; }

private:
    int line_;
};

// Assembles `source` with its first statement at `origin`. The bytes run from
// `origin` up to the highest address any statement filled; gaps that `org` leaves
// hold 0x00. Throws AssemblyError on the first fault.
std::vector<uint8_t> assemble(std::string_view source, uint16_t origin = 0);

}  // namespace marlin
