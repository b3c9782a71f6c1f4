/*
 * Builds the console's report on the cartridge header from the bytes in m.memory and hands it to
 * the host a line at a time. Each field is read at its fixed address and turned into text in one
 * of two ways: a comparison with the single value a plain ROM holds, or a lookup in a code-to-text
 * table. The checksum line recomputes the check with headerChecksum and sets it beside the stored
 * byte. headerReportLines only builds the text, and reportHeader is the only part that writes to
 * the host.
 */
#include "header_report.h"

#include <cstdint>

#include "cart/header_checksum.h"
#include "core/hex.h"

namespace marlin {
namespace {

// Where the reported fields lie in the image.
enum HeaderField : uint16_t {
    kTitle = 0x0134,  // up to kTitleLength bytes, ended early by a 0
    kColorFlag = 0x0143,
    kLicenseeFirstByte = 0x0144,
    kSuperFlag = 0x0146,
    kCartridgeType = 0x0147,
    kRomSize = 0x0148,
    kRamSize = 0x0149,
    kDestination = 0x014A,
    kMaskRomVersion = 0x014C,
};
// With 15 bytes from 0x0134, the title stops short of 0x0143, the colour flag.
constexpr int kTitleLength = 15;

// One table row, a header code and its text; tables are scanned front to back, so with a
// duplicated code only the first text shows.
struct CodeText {
    uint8_t code;
    const char* text;
};

// Each text carries its own closing parenthesis; unknown codes add none.
constexpr CodeText kCartridgeTypes[] = {
    {0x01, "MBC1)"},
    {0x02, "MBC1 + RAM)"},
    {0x03, "MBC1 + RAM + BATTERY)"},
    {0x05, "MBC2)"},
    {0x06, "MBC2 + BATTERY)"},
    {0x08, "RAM)"},
    {0x09, "RAM + BATTERY)"},
    {0x0B, "MMMO1)"},
    {0x0C, "MMMO1 + SRAM)"},
    {0x0D, "MMMO1 + SRAM + BATTERY)"},
    {0x0F, "MBC3 + TIMER + BATTERY)"},
    {0x10, "MBC3 + TIMER + RAM + BATTERY)"},
    {0x11, "MBC3)"},
    {0x12, "MBC3 + RAM)"},
    {0x13, "MBC3 + RAM + BATTERY)"},
    {0x19, "MBC5)"},
    {0x1A, "MBC5 + RAM)"},
    {0x1B, "MBC5 + RAM + BATTERY)"},
    {0x1C, "MBC5 + RUMBLE)"},
    {0x1D, "MBC5 + RUMBLE + SRAM)"},
    {0x1E, "MBC5 + RUMBLE + SRAM + BATTERY)"},
    {0x1F, "POCKET CAMERA)"},
    {0xFD, "BANDAI TAMA5)"},
    {0xFE, "HUDSON HuC3)"},
    {0xFF, "HUDSON HuC1 + RAM + BATTERY)"},
};

// Only code 0x00 is Ok; a code missing here leaves the line as its label with nothing after it.
constexpr CodeText kRomSizes[] = {
    {0x00, "Ok(32KByte)"},       {0x01, "Invalid(64KByte)"},  {0x02, "Invalid(128KByte)"}, {0x03, "Invalid(256KByte)"},
    {0x04, "Invalid(512KByte)"}, {0x05, "Invalid(1MByte)"},   {0x06, "Invalid(2MByte)"},   {0x07, "Invalid(4MByte)"},
    {0x08, "Invalid(8Mbyte)"},   {0x52, "Invalid(1.1MByte)"}, {0x53, "Invalid(1.2MByte)"}, {0x54, "Invalid(1.5MByte)"},
};

// As with ROM sizes, only 0x00 (no RAM) is Ok.
constexpr CodeText kRamSizes[] = {
    {0x00, "Ok(None)"},         {0x01, "Invalid(2KByte)"},   {0x02, "Invalid(8KByte)"},
    {0x03, "Invalid(32KByte)"}, {0x04, "Invalid(128KByte)"},
};

// The text for `code`, or nothing for a code the table does not know.
template <std::size_t N> std::string textFor(const CodeText (&table)[N], uint8_t code) {
    // The empty string for an unknown code makes the caller's line end at its label, e.g. "RAM
    // Size: " for code 0x05.
    for (const auto& entry : table) {
        if (entry.code == code) return entry.text;
    }
    return {};
}

std::string title(const Machine& m) {
    std::string text;
    // Stops at the first 0 or after 15 bytes; e.g. bytes 'A','B',0 give "AB", and bytes are copied
    // as they are, whatever their value.
    for (int i = 0; i < kTitleLength && m.memory[kTitle + i] != 0; ++i) text += static_cast<char>(m.memory[kTitle + i]);
    return text;
}

// Only 0x80 reads as a colour cartridge; every other value, 0xC0 included, gives the Ok line.
std::string colorFlagVerdict(uint8_t value) { return value == 0x80 ? "ColorGB: Invalid" : "Not Color GB: Ok"; }

std::string cartridgeTypeLine(uint8_t type) {
    // 0x00 is the only Ok type; any other appends its table text, e.g. 0x13 gives "...Invalid(ROM
    // + MBC3 + RAM + BATTERY)".
    if (type == 0x00) return "Catridge type: Ok(ROM Only)";
    return "Catridge type: Invalid(ROM + " + textFor(kCartridgeTypes, type);
}

// The header's own check must equal the byte at 0x014D.
std::string checksumLine(const Machine& m) {
    const uint8_t x = headerChecksum(m.memory);
    const uint8_t stored = m.memory[kHeaderChecksumAddress];
    const std::string label = "Complement Checksum: ";
    // On a match only the stored byte shows; otherwise the computed value comes first and the
    // stored one follows in parentheses.
    if (x == stored) return label + "Ok(" + hex2(stored) + ")";
    return label + hex2(x) + "(" + hex2(stored) + ")";
}

}  // namespace

// The order of this list is the order of the console lines, and the final empty string leaves a
// blank line after the report.
std::vector<std::string> headerReportLines(const Machine& m) {
    const auto& memory = m.memory;
    return {
        "Title: " + title(m),
        colorFlagVerdict(memory[kColorFlag]),
        colorFlagVerdict(memory[kLicenseeFirstByte]),
        memory[kSuperFlag] == 0x00 ? "GB/SGB Indicator: Ok(Gameboy)" : "Catridge type: Invalid",
        cartridgeTypeLine(memory[kCartridgeType]),
        "ROM Size: " + textFor(kRomSizes, memory[kRomSize]),
        "RAM Size: " + textFor(kRamSizes, memory[kRamSize]),
        memory[kDestination] == 0x00 ? "Destination code: Japanese" : "Destination code: Non-Japanese",
        memory[kMaskRomVersion] == 0x00 ? "Mask ROM Version: 00" : "Mask ROM Version: xx",
        checksumLine(m),
        "",
    };
}

void reportHeader(const Machine& m, Host& host) {
    // One consoleLine call per line, in report order, the empty last line included.
    for (const std::string& line : headerReportLines(m)) host.consoleLine(line);
}

}  // namespace marlin
