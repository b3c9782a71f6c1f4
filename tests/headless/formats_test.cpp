/*
 * Checks the text and image formats the headless program writes, each built straight from a
 * Machine or a shade buffer rather than by a run: the per-instruction trace line, the JSON state
 * dump, the PNG screenshot and the terminal-safe console text. Each test fills in known register,
 * memory or shade values and compares the formatter's output with exact expected strings or
 * decoded pixels.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>
#include <string>

#include "core/machine.h"
#include "headless/screenshot.h"
#include "headless/state_dump.h"
#include "headless/terminal_text.h"
#include "headless/trace_writer.h"

namespace marlin::headless {
namespace {

std::string traceLine(const Machine& m) {
    // The buffer starts as '?' so that any position formatTraceLine leaves unwritten shows up in
    // the comparison; kTraceLineLength includes the trailing newline.
    std::string line(kTraceLineLength, '?');
    formatTraceLine(m, line.data());
    return line;
}

TEST(TraceLine, MatchesTheComparisonToolsLayout) {
    auto m = std::make_unique<Machine>();
    // The first expected line is exactly the register values cpuRegisterReset leaves, with PC at
    // 0x0100 and PCMEM showing the four bytes stored from there.
    cpuRegisterReset(*m);
    m->memory[0x0100] = 0x00;
    m->memory[0x0101] = 0xC3;
    m->memory[0x0102] = 0x13;
    m->memory[0x0103] = 0x02;
    EXPECT_EQ(traceLine(*m), "A:01 F:B0 B:00 C:13 D:00 E:D8 H:01 L:4D SP:FFFE PC:0100 PCMEM:00,C3,13,02\n");

    m->A = 0xAB, m->F = 0x0F, m->B = 0xFF, m->C = 0x10, m->D = 0x9A, m->E = 0x01, m->H = 0xC0, m->L = 0xDE;
    m->SP = 0x0A0B;
    // The four PCMEM bytes are read at FFFE, FFFF, 0000 and 0001, so the address must wrap at 16
    // bits instead of running past the memory.
    m->PC = 0xFFFE;  // PCMEM wraps to 0x0000
    m->memory[0xFFFE] = 0xE1;
    m->memory[0xFFFF] = 0xE2;
    m->memory[0x0000] = 0xE3;
    m->memory[0x0001] = 0xE4;
    EXPECT_EQ(traceLine(*m), "A:AB F:0F B:FF C:10 D:9A E:01 H:C0 L:DE SP:0A0B PC:FFFE PCMEM:E1,E2,E3,E4\n");
}

TEST(StateDump, IsOneJsonObjectWithEveryFieldAndTheWholeMemory) {
    auto m = std::make_unique<Machine>();
    cpuRegisterReset(*m);
    m->IME = 1;
    m->instructionCycles = 4;
    m->lastWriteAddress = 0xFF04;
    m->dividerCount = 0xBEEF;
    m->timerPeriod = 0x10000;
    m->memory[0x0000] = 0xA5;
    m->memory[0xFFFF] = 0x0C;
    m->shades[0] = 3;
    m->shades[m->shades.size() - 1] = 2;

    // The two numbers after the machine become the "instructions" and "frames" fields;
    // 123456789012 is above 32 bits, so the instruction count must not be narrowed.
    const std::string json = stateJson(*m, 123456789012ull, 77);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    ASSERT_TRUE(document.isObject());
    const QJsonObject state = document.object();

    const struct {
        const char* key;
        double value;
        // clang-format off
    } numbers[] = {
        {"a", 0x01}, {"f", 0xB0}, {"b", 0x00}, {"c", 0x13}, {"d", 0x00}, {"e", 0xD8}, {"h", 0x01}, {"l", 0x4D},
        {"sp", 0xFFFE}, {"pc", 0x0100}, {"ime", 1}, {"running", 1}, {"instruction_cycles", 4},
        {"last_write_address", 0xFF04}, {"divider_count", 0xBEEF}, {"timer_period", 0x10000},
        {"instructions", 123456789012.0}, {"frames", 77},
    };
    // clang-format on
    for (const auto& n : numbers) {
        ASSERT_TRUE(state.value(n.key).isDouble()) << n.key;
        EXPECT_EQ(state.value(n.key).toDouble(), n.value) << n.key;
    }
    // The two keys beyond the numeric ones are "memory" and "shade"; any extra or missing field
    // fails here.
    EXPECT_EQ(state.size(), static_cast<qsizetype>(std::size(numbers) + 2));

    const QString memory = state.value("memory").toString();
    // Two hex digits per byte over the 65536-byte memory; memory[0]=0xA5 gives the "A5" prefix and
    // memory[0xFFFF]=0x0C the "0C" suffix.
    ASSERT_EQ(memory.size(), 131072);
    EXPECT_TRUE(memory.startsWith("A5000000"));
    EXPECT_TRUE(memory.endsWith("000C"));
    EXPECT_EQ(memory.toUpper(), memory);

    const QString shade = state.value("shade").toString();
    // One character per pixel over the 160x144 screen (23040); shades[0]=3 then a zero gives "30",
    // and the last shade 2 after a zero gives "02".
    ASSERT_EQ(shade.size(), 23040);
    EXPECT_TRUE(shade.startsWith("30"));
    EXPECT_TRUE(shade.endsWith("02"));
}

TEST(Screenshot, DecodesToThePaletteGreysThroughBgp) {
    std::array<uint8_t, kScreenWidth * kScreenHeight> shades{};
    for (int x = 0; x < 4; ++x) shades[x] = static_cast<uint8_t>(x);  // colour numbers 0-3 along the top row
    // 0x1B is binary 00 01 10 11, so colour 0 reads bits 0-1 (3), colour 1 bits 2-3 (2), and so on
    // down to colour 3 showing shade 0.
    const std::string png = screenshotPng(shades.data(), 0x1B);       // reversed: colour n shows shade 3 - n
    ASSERT_FALSE(png.empty());
    QImage image;
    ASSERT_TRUE(image.loadFromData(QByteArray::fromStdString(png), "PNG"));
    ASSERT_EQ(image.size(), QSize(160, 144));
    const QRgb greys[] = {qRgb(239, 239, 239), qRgb(154, 154, 154), qRgb(76, 76, 76), qRgb(34, 34, 34)};
    // greys is indexed by shade, lightest first; pixel (159,143) is colour 0 and so shade 3, the
    // darkest.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(image.pixel(x, 0), greys[3 - x]) << x;
    EXPECT_EQ(image.pixel(159, 143), greys[3]);
}

// Control bytes of 8-bit text, and only those, are shown as \xHH on a terminal: at
// either edge of each range, and the bytes of a UTF-8 letter that fall outside them.
TEST(TerminalText, ShowsControlBytesAndNothingElseAsHex) {
    const struct {
        std::string line;
        std::string shown;
    } cases[] = {
        {"Title: DEMO", "Title: DEMO"},
        {std::string("\x00\x1F\x20\x7E", 4), "\\x00\\x1F ~"},
        {"\x7F\x80\x9F\xA0", "\\x7F\\x80\\x9F\xA0"},
        {"\x1B[2J", "\\x1B[2J"},
        {"caf\xC3\xA9 \\", "caf\xC3\xA9 \\"},
    };
    for (const auto& c : cases) {
        std::string out = "> ";
        // out already holds "> ", so the expected value also checks that appendForTerminal appends
        // and leaves earlier text as it is; the backslash in the last case is passed through, not
        // escaped.
        appendForTerminal(out, c.line);
        EXPECT_EQ(out, "> " + c.shown);
    }
}

}  // namespace
}  // namespace marlin::headless
