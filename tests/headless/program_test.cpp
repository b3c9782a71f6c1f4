// The built marlin-headless run on tiny ROMs: exit statuses, limits and the files it writes.
#include <gtest/gtest.h>

#include <signal.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "child_process.h"
#include "demo/assembler.h"
#include "qt_files.h"

namespace marlin {
namespace {

using Outcome = testing::ChildResult;

// Fixture that runs the built marlin-headless program as a child process on ROMs assembled into a
// per-test temporary directory, and reads back the files it writes. Paths are passed through
// QFile::encodeName, so names reach the child in the local 8-bit encoding.
class HeadlessProgram : public ::testing::Test {
protected:
    // A 32 KiB ROM with `source` assembled at 0x0100 and zeros elsewhere (NOPs).
    QString writeRom(const QString& name, const std::string& source = "") {
        return testing::writeRom(QDir(dir_.path()), name, assemble(source, 0x0100));
    }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QByteArray read(const QString& name) const {
        QFile file(path(name));
        // A file that cannot be opened reads as empty, so a missing output fails on the content
        // checks that follow rather than here.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Hidden and system entries are listed too, so a leftover temporary file would show up.
    QStringList filesInDir() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    static std::vector<std::string> words(const QStringList& arguments) {
        std::vector<std::string> words;
        for (const QString& argument : arguments) words.push_back(QFile::encodeName(argument).toStdString());
        return words;
    }
    static Outcome run(const QStringList& arguments) {
        const Outcome outcome = testing::runChild(MARLIN_HEADLESS_PROGRAM, words(arguments));
        // A hang is reported without stopping the test, and the outcome is still returned for the
        // checks that follow.
        EXPECT_FALSE(outcome.timedOut) << "marlin-headless did not finish";
        return outcome;
    }

    QJsonObject readState(const QString& name) const {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(read(name), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        // On a parse error object() gives an empty object, so the later value() calls return
        // defaults and fail against the expected numbers.
        return document.object();
    }

    QTemporaryDir dir_;
};

// A single relative jump to itself, so the program runs until a limit or signal stops it and never
// reaches an invalid opcode.
constexpr char kSpin[] = "spin: jr spin";

TEST_F(HeadlessProgram, ExitStatusesTellLimitsInvalidOpcodesAndFailuresApart) {
    const QString nops = writeRom("nops.gb");
    const QString invalid = writeRom("invalid.gb", "nop\n db $D3");
    QDir(dir_.path()).mkdir("folder.gb");
    const struct {
        QStringList arguments;
        int status;
        std::string errorContains;
    } cases[] = {
        {{"--instructions", "10", nops}, 0, ""},
        {{"--frames", "1", nops}, 0, ""},
        {{invalid}, 1, "error: Unknow opcode\n"},
        {{"--instructions", "10", invalid}, 1, "error: Unknow opcode\n"},
        {{path("missing.gb")}, 2, "No such file or directory"},
        {{path("folder.gb")}, 2, "directory"},
        {{}, 2, "no ROM file named"},
        {{"--frames", "0", nops}, 2, "Try 'marlin-headless --help'"},
        {{"--bogus", nops}, 2, "Unknown option 'bogus'"},
        {{nops, invalid}, 2, "only one ROM file"},
    };
    // Status 0 means a limit was reached, 1 an invalid opcode and 2 a command line or file
    // failure; the message text "Unknow opcode" is matched exactly as the program prints it.
    for (const auto& c : cases) {
        const Outcome outcome = run(c.arguments);
        const std::string shown = c.arguments.join(' ').toStdString();
        EXPECT_EQ(outcome.status, c.status) << shown << "\n" << outcome.err;
        if (c.errorContains.empty()) {
            EXPECT_EQ(outcome.err, "") << shown;
        } else {
            EXPECT_NE(outcome.err.find(c.errorContains), std::string::npos) << shown << " said: " << outcome.err;
        }
        // For usage and file failures nothing may appear on standard output, which shows that the
        // ROM never started.
        if (c.status == 2) {
            EXPECT_EQ(outcome.out, "") << shown << ": something ran";
        }
    }
}

TEST_F(HeadlessProgram, HelpPrintsTheUsage) {
    const Outcome outcome = run({"--help"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out.rfind("Usage: marlin-headless [options] ROM\n", 0), 0u);
}

TEST_F(HeadlessProgram, InvalidOpcodeLogsTheTwoBytesBeforeIt) {
    const Outcome outcome = run({writeRom("invalid.gb", "ld a,$3E\n db $DD")});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "error: Unknow opcode\n");
    // "ld a,$3E" is the bytes 3E 3E, so the two bytes logged before the invalid one are both 3E.
    EXPECT_NE(outcome.out.find("CPU is Running...\n3E\n3E\n"), std::string::npos) << outcome.out;
}

TEST_F(HeadlessProgram, InstructionLimitRunsExactlyThatManyPasses) {
    const Outcome outcome = run({"--instructions", "1000", "--trace", path("trace.txt"), "--state", path("state.json"),
                                 "--quiet", writeRom("nops.gb")});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "");

    const QList<QByteArray> lines = read("trace.txt").split('\n');
    // One line per instruction, and split() yields an empty last item after the final newline.
    ASSERT_EQ(lines.size(), 1001);  // the last line ends in a newline too
    EXPECT_EQ(lines.front(), "A:01 F:B0 B:00 C:13 D:00 E:D8 H:01 L:4D SP:FFFE PC:0100 PCMEM:00,00,00,00");
    // Each line shows the state before its instruction runs: the 1000th line is at 0x0100+999 =
    // 0x04E7, and after it the PC is 0x04E8.
    EXPECT_EQ(lines[999], "A:01 F:B0 B:00 C:13 D:00 E:D8 H:01 L:4D SP:FFFE PC:04E7 PCMEM:00,00,00,00");
    EXPECT_EQ(lines.back(), "");

    const QJsonObject state = readState("state.json");
    EXPECT_EQ(state.value("instructions").toInt(), 1000);
    // With one-byte NOPs, the PC moves on by exactly the instruction count.
    EXPECT_EQ(state.value("pc").toInt(), 0x0100 + 1000);
    EXPECT_EQ(state.value("running").toInt(), 1);  // a limit leaves the machine as it was
}

TEST_F(HeadlessProgram, FrameLimitStopsAtTheEndOfThePassThatDrewIt) {
    // The first pass draws; the next picture comes once four 16384-cycle windows have
    // passed: 15 cycles on the first pass, then 3 per JR, is pass 21842, drawn on 21843.
    const QString spin = writeRom("spin.gb", kSpin);
    const struct {
        const char* frames;
        int instructions;
    } cases[] = {{"1", 1}, {"2", 21843}};
    for (const auto& c : cases) {
        // Each case overwrites the same state.json, and the frames and instructions read back
        // belong to the run that was just made.
        const Outcome outcome = run({"--frames", c.frames, "--state", path("state.json"), spin});
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        const QJsonObject state = readState("state.json");
        EXPECT_EQ(state.value("frames").toInt(), QString(c.frames).toInt());
        EXPECT_EQ(state.value("instructions").toInt(), c.instructions);
        EXPECT_EQ(state.value("running").toInt(), 1);  // as after --instructions: paused, not stopped
    }
}

TEST_F(HeadlessProgram, WritesStateScreenshotAndConsoleOfTheLastPicture) {
    // BGP reversed, and the top row of tile 0 (every tile on screen) set to colour 1.
    const QString rom = writeRom("picture.gb", R"(
        ld a,$1B
        ldh ($47),a
        ld a,$FF
        ld ($9000),a
    spin: jr spin
    )");
    const Outcome outcome = run({"--frames", "2", "--state", path("state.json"), "--screenshot", path("shot.png"),
                                 "--console", path("console.txt"), rom});
    ASSERT_EQ(outcome.status, 0) << outcome.err;

    const QJsonObject state = readState("state.json");
    const QString memory = state.value("memory").toString();
    const QString shade = state.value("shade").toString();
    ASSERT_EQ(memory.size(), 131072);
    ASSERT_EQ(shade.size(), 23040);
    // Two hex digits per byte: FF at 0x9000 and 00 at 0x9001, which is the first row of tile 0
    // with only its low bits set, so colour 1.
    EXPECT_EQ(memory.mid(2 * 0x9000, 4), "FF00");
    EXPECT_EQ(memory.mid(2 * 0xFF47, 2), "1B");
    // shade holds colour numbers before BGP: all 160 pixels of row 0 are colour 1, and row 1
    // starts at colour 0.
    EXPECT_EQ(shade.left(162), QString(160, '1') + "00");

    QImage image;
    ASSERT_TRUE(image.loadFromData(read("shot.png"), "PNG"));
    ASSERT_EQ(image.size(), QSize(160, 144));
    // 0x1B maps colour 1 to shade 2; row 136 is 17*8, the first row of the bottom row of tiles, so
    // it is colour 1 again.
    EXPECT_EQ(image.pixel(0, 0), qRgb(76, 76, 76));  // colour 1 through 0x1B: shade 2
    EXPECT_EQ(image.pixel(159, 136), qRgb(76, 76, 76));
    EXPECT_EQ(image.pixel(0, 1), qRgb(34, 34, 34));  // colour 0: shade 3
    EXPECT_EQ(image.pixel(159, 143), qRgb(34, 34, 34));

    const QByteArray console = read("console.txt");
    // The title is empty because the ROM's header bytes are all zeros.
    EXPECT_TRUE(console.startsWith("Kestrel Console:\n\nTitle: \nNot Color GB: Ok\n")) << console.toStdString();
    EXPECT_TRUE(console.endsWith("\nInitializing Register...\nCPU is Running...\n")) << console.toStdString();
    // Standard output has the same lines, without the console's opening banner.
    EXPECT_EQ("Kestrel Console:\n\n" + outcome.out, console.toStdString());
}

TEST_F(HeadlessProgram, RefusesOutputsThatCannotBeWrittenBeforeRunning) {
    const QString rom = writeRom("nops.gb");
    const QByteArray romBytes = read("nops.gb");
    testing::writeFile(QDir(dir_.path()), "keep.json", "old");
    QDir(dir_.path()).mkdir("folder");
    const struct {
        QStringList arguments;
        std::string because;
    } cases[] = {
        {{"--state", path("no/such/dir/state.json"), rom}, "does not exist"},
        {{"--screenshot", path("nops.gb/shot.png"), rom}, "is not a directory"},
        {{"--console", path("folder"), rom}, "names a directory"},
        {{"--trace", rom, rom}, "it is the ROM file"},
        {{"--state", path("keep.json"), "--console", path("./keep.json"), rom}, "would both be written"},
        {{"--state", path("keep.json"), path("missing.gb")}, "No such file"},
    };
    // Every case must fail before the run starts, shown by the empty standard output and by the
    // directory listing checked below.
    for (const auto& c : cases) {
        const Outcome outcome = run(c.arguments);
        const std::string shown = c.arguments.join(' ').toStdString();
        EXPECT_EQ(outcome.status, 2) << shown;
        EXPECT_EQ(outcome.out, "") << shown << ": something ran";
        EXPECT_NE(outcome.err.find(c.because), std::string::npos) << shown << " said: " << outcome.err;
        // Nothing written, nothing replaced, no temporary file left behind.
        EXPECT_EQ(filesInDir(), QStringList({"keep.json", "nops.gb"})) << shown;
        EXPECT_EQ(read("keep.json"), "old");
        EXPECT_EQ(read("nops.gb"), romBytes);
    }
}

// The trace is written while the ROM runs: a device that refuses it mid-run stops the
// run and fails it with the device's reason, and the files written at the end still appear.
TEST_F(HeadlessProgram, ATraceRefusedWhileRunningFailsTheRunButKeepsTheOtherFiles) {
    // /dev/full accepts opening but fails every write with ENOSPC, which is how a mid-run write
    // failure is produced.
    if (!QFile::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const QString spin = writeRom("spin.gb", kSpin);
    // 100,000 lines are several of the trace's write blocks, so writes fail during the run and at its end.
    const Outcome outcome =
        run({"-q", "--instructions", "100000", "--trace", "/dev/full", "--state", path("state.json"), spin});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("cannot write the trace to \"/dev/full\": No space left on device"), std::string::npos)
        << outcome.err;
    // The state file is still written even though the run failed, and its count shows where the
    // run stopped.
    const double instructions = readState("state.json").value("instructions").toDouble();
    EXPECT_GT(instructions, 0);
    EXPECT_LT(instructions, 100000) << "the run went on after the trace could not be written";
}

TEST_F(HeadlessProgram, InterruptionStopsTheRunAndStillWritesTheFiles) {
    const QString spin = writeRom("spin.gb", kSpin);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // Removed before each signal so that a state file from the previous iteration cannot pass
        // the checks.
        QFile::remove(path("state.json"));
        testing::Child process =
            testing::startChild(MARLIN_HEADLESS_PROGRAM, words({"--state", path("state.json"), spin}));
        ASSERT_GT(process.pid, 0);
        // If the run line never appears, SIGKILL is sent instead so that finishChild still reaps
        // the child; the failure is reported only after that.
        const bool running = testing::waitForOutput(process, "CPU is Running...\n");
        ::kill(process.pid, running ? signal : SIGKILL);
        const Outcome outcome = testing::finishChild(process, 10000);
        ASSERT_TRUE(running) << outcome.out;
        ASSERT_FALSE(outcome.timedOut);
        // Signal 0 and status 0 mean the program caught the signal and exited by itself after
        // writing its files.
        EXPECT_EQ(outcome.signal, 0) << "ended by a signal";
        EXPECT_EQ(outcome.status, 0) << "signal " << signal;
        const QJsonObject state = readState("state.json");
        EXPECT_EQ(state.value("running").toInt(), 1);  // interrupted, not stopped by the ROM
        EXPECT_GT(state.value("instructions").toDouble(), 0);
    }
}

}  // namespace
}  // namespace marlin
