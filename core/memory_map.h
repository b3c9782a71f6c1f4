// Where things live in the 64 KiB address space, and the register bits the
// emulator acts on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace marlin {

constexpr std::size_t kMemorySize = 0x10000;
constexpr std::size_t kRomBufferSize = 0x8000;

// An inclusive range of addresses.
struct Region {
    uint16_t first;
    uint16_t last;
    constexpr bool contains(uint16_t address) const { return address >= first && address <= last; }
};

constexpr Region kRomArea{0x0000, 0x7FFF};  // the cartridge's first 32 KiB; never stored to
constexpr Region kVideoRam{0x8000, 0x9FFF};
constexpr Region kWorkRamEchoed{0xC000, 0xDDFF};  // work RAM that the echo area mirrors
constexpr Region kWorkRamTop{0xDE00, 0xDFFF};     // work RAM beyond the echo's reach
constexpr Region kEchoArea{0xE000, 0xFDFF};
constexpr Region kObjectMemory{0xFE00, 0xFE9F};
constexpr Region kUnusableArea{0xFEA0, 0xFEFF};  // stores here are always dropped
constexpr uint16_t kEchoDistance = kEchoArea.first - kWorkRamEchoed.first;
constexpr uint16_t kHighPage = 0xFF00;  // base of LDH and LD (C)

// I/O registers, addressed as the hardware names them.
constexpr uint16_t kDIV = 0xFF04;
constexpr uint16_t kTIMA = 0xFF05;
constexpr uint16_t kTMA = 0xFF06;
constexpr uint16_t kTAC = 0xFF07;
constexpr uint16_t kIF = 0xFF0F;
constexpr uint16_t kLCDC = 0xFF40;
constexpr uint16_t kSTAT = 0xFF41;
constexpr uint16_t kLY = 0xFF44;
constexpr uint16_t kLYC = 0xFF45;
constexpr uint16_t kBGP = 0xFF47;
constexpr uint16_t kIE = 0xFFFF;

// LCDC: the LCD is on (LY counts only then); tile data at 0x8000 rather than
// 0x9000; either of the two low bits picks the 0x9C00 tile map.
constexpr uint8_t kLcdcOn = 0x80;
constexpr uint8_t kLcdcTileData8000 = 0x04;
constexpr uint8_t kLcdcTileMap9C00 = 0x03;

// STAT: bit 1 is the LY = LYC match the run loop keeps, and the write gate reads
// it, with bit 0, as the LCD's claim on object memory and video RAM.
constexpr uint8_t kStatMatch = 0x02;
constexpr uint8_t kStatObjectMemoryBusy = kStatMatch;
constexpr uint8_t kStatVideoRamBusy = 0x01;  // together with bit 1

// IF: the V-blank and timer requests. Raised and withdrawn, never serviced.
constexpr uint8_t kIfVBlank = 0x01;
constexpr uint8_t kIfTimer = 0x04;

// TAC: the period is chosen only while both of these bits are set; bit 1 then
// picks the short period.
constexpr uint8_t kTacSelects = 0x05;
constexpr uint8_t kTacShortPeriod = 0x02;

}  // namespace marlin
