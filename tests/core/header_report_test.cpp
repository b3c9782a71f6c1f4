/*
 * Checks the eleven-line cartridge header report built from memory bytes 0x0134-0x014D, both as
 * headerReportLines returns it and as reportHeader prints it to the host console. Each case starts
 * from an all-zero machine, sets a few header bytes and compares one line of the report. The other
 * bytes keep the zero verdicts listed in kAllZeroReport. The checksum line shows Ok with the value
 * when the byte at 0x014D matches the computed sum; otherwise it shows the computed value, then
 * the stored byte in parentheses.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cart/header_report.h"
#include "fake_host.h"

namespace marlin {
namespace {

// The line index of each field in the report.
enum Line {
    kTitleLine,
    kColorLine,
    kLicenseeLine,
    kSuperLine,
    kTypeLine,
    kRomLine,
    kRamLine,
    kDestinationLine,
    kMaskLine,
    kChecksumLine,
    kBlankLine
};

const std::vector<std::string> kAllZeroReport = {
    "Title: ",
    "Not Color GB: Ok",
    "Not Color GB: Ok",
    "GB/SGB Indicator: Ok(Gameboy)",
    "Catridge type: Ok(ROM Only)",
    "ROM Size: Ok(32KByte)",
    "RAM Size: Ok(None)",
    "Destination code: Japanese",
    "Mask ROM Version: 00",
    "Complement Checksum: E7(00)",  // 25 zero bytes give 0xE7
    "",
};

TEST(HeaderReport, AllZeroHeaderGivesTheElevenLinesInOrder) {
    auto m = std::make_unique<Machine>();
    EXPECT_EQ(headerReportLines(*m), kAllZeroReport);

    testing::FakeHost host;
    reportHeader(*m, host);
    EXPECT_EQ(host.console, kAllZeroReport);
}

// The checksum values fit a sum that drops by each byte plus one over the 25 bytes. So 0 - 25
// gives 0xE7, and 'A' (0x41) at 0x0134 lowers it to 0xE7 - 0x41 = 0xA6.
TEST(HeaderReport, EachFieldsVerdict) {
    const struct {
        std::vector<std::pair<uint16_t, uint8_t>> bytes;
        Line line;
        std::string expected;
        // clang-format off
    } cases[] = {
        {{{0x014D, 0xE7}}, kChecksumLine, "Complement Checksum: Ok(E7)"},
        {{{0x0134, 'A'}}, kChecksumLine, "Complement Checksum: A6(00)"},
        {{{0x0134, 'H'}, {0x0135, 'I'}, {0x0137, 'X'}}, kTitleLine, "Title: HI"},
        {{{0x0134, 0xE9}}, kTitleLine, "Title: \xE9"},   // 8-bit text, passed on as is
        {{{0x0143, 0x80}}, kColorLine, "ColorGB: Invalid"},
        {{{0x0143, 0x80}}, kLicenseeLine, "Not Color GB: Ok"},
        {{{0x0143, 0xC0}}, kColorLine, "Not Color GB: Ok"},
        {{{0x0144, 0x80}}, kLicenseeLine, "ColorGB: Invalid"},
        {{{0x0146, 0x03}}, kSuperLine, "Catridge type: Invalid"},
        {{{0x0146, 0x03}}, kTypeLine, "Catridge type: Ok(ROM Only)"},
        {{{0x0147, 0x01}}, kTypeLine, "Catridge type: Invalid(ROM + MBC1)"},
        {{{0x0147, 0x13}}, kTypeLine, "Catridge type: Invalid(ROM + MBC3 + RAM + BATTERY)"},
        {{{0x0147, 0xFF}}, kTypeLine, "Catridge type: Invalid(ROM + HUDSON HuC1 + RAM + BATTERY)"},
        {{{0x0147, 0x04}}, kTypeLine, "Catridge type: Invalid(ROM + "},   // unknown: no text, no parenthesis
        {{{0x0148, 0x01}}, kRomLine, "ROM Size: Invalid(64KByte)"},
        {{{0x0148, 0x08}}, kRomLine, "ROM Size: Invalid(8Mbyte)"},
        {{{0x0148, 0x54}}, kRomLine, "ROM Size: Invalid(1.5MByte)"},
        {{{0x0148, 0x09}}, kRomLine, "ROM Size: "},
        {{{0x0149, 0x04}}, kRamLine, "RAM Size: Invalid(128KByte)"},
        {{{0x0149, 0x05}}, kRamLine, "RAM Size: "},
        {{{0x014A, 0x01}}, kDestinationLine, "Destination code: Non-Japanese"},
        {{{0x014A, 0xFF}}, kDestinationLine, "Destination code: Non-Japanese"},
        {{{0x014C, 0x01}}, kMaskLine, "Mask ROM Version: xx"},
    };
    // clang-format on
    for (const auto& c : cases) {
        // A fresh machine for each case means only the listed bytes differ from zero.
        auto m = std::make_unique<Machine>();
        for (const auto& [address, value] : c.bytes) m->memory[address] = value;
        const auto lines = headerReportLines(*m);
        ASSERT_EQ(lines.size(), 11u);
        EXPECT_EQ(lines[c.line], c.expected);
        EXPECT_EQ(lines[kBlankLine], "");
    }
}

// The title is read from 0x0134 for at most fifteen bytes, so the 'P' at 0x0143 is left out. A
// zero at 0x0139 then cuts the title to five characters.
TEST(HeaderReport, TitleStopsAfterFifteenBytesOrAtTheFirstZero) {
    auto m = std::make_unique<Machine>();
    const std::string fifteen = "ABCDEFGHIJKLMNO";
    for (std::size_t i = 0; i < fifteen.size(); ++i) m->memory[0x0134 + i] = static_cast<uint8_t>(fifteen[i]);
    m->memory[0x0143] = 'P';  // the colour flag is never part of the title
    EXPECT_EQ(headerReportLines(*m)[kTitleLine], "Title: ABCDEFGHIJKLMNO");

    m->memory[0x0134 + 5] = 0;
    EXPECT_EQ(headerReportLines(*m)[kTitleLine], "Title: ABCDE");
}

// 0x0133 and 0x014E lie outside the summed bytes, and 0x014D holds the byte being compared. Only
// the 0x01 at 0x014C lowers the sum, to 0xE6, which matches the stored 0xE6.
TEST(HeaderReport, ChecksumCoversExactly0134To014C) {
    auto m = std::make_unique<Machine>();
    m->memory[0x0133] = 0x11;  // outside the checked range on both sides
    m->memory[0x014D] = 0xE6;
    m->memory[0x014E] = 0x22;
    m->memory[0x014C] = 0x01;  // inside: 0xE7 - 1
    EXPECT_EQ(headerReportLines(*m)[kChecksumLine], "Complement Checksum: Ok(E6)");
}

}  // namespace
}  // namespace marlin
