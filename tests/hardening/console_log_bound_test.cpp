// A ROM that logs on every instruction (a HALT loop writes "halt" a million times a
// second) fills the console's log to its bound within seconds. What it must not
// push out is the head of the log, the banner, the cartridge header report and the
// run loop's first lines, which a user wants most; the newest lines stay too, and
// one line in between says how many were left out.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console_log.h"

using marlin::ConsoleLog;

namespace {

using Lines = std::vector<std::string>;

const Lines kStart{"Kestrel Console:",       "",
                   "Title : HALTS",          "Cartridge Type : ROM ONLY",
                   "Initializing Memory...", "Initializing Register...",
                   "CPU is Running..."};

// The console as the store sees it: a display that holds the banner at first, and a
// bound small enough to reach many times over.
struct Flood {
    ConsoleLog log;
    Lines shown{kStart[0], kStart[1]};
    std::size_t added = 0;  // "halt" lines

    explicit Flood(std::size_t bound) {
        log.limitBytes(bound);
        for (std::size_t i = 2; i < kStart.size(); ++i) add(kStart[i]);
    }
    void add(const std::string& line) {
        log.add(line);
        if (log.overBound()) {
            log.keepWithinBound([this] {
                std::string text;
                for (const std::string& shownLine : shown) text += shownLine + '\n';
                shown.clear();
                return text;
            });
        }
    }
    void halts(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i, ++added) add("halt " + std::to_string(added));
    }
    // The display takes the newest lines, as the text box does while it is shown.
    void display(std::size_t count) {
        std::string text;
        for (const std::string& line : shown) text += line + '\n';
        log.retire(text);
        shown.clear();
        marlin::forEachLine(log.takePending(count), [this](std::string_view line) { shown.emplace_back(line); });
    }
    Lines walk() const {
        Lines out;
        auto visit = [&out](std::string_view line) { out.emplace_back(line); };
        log.forEachLine(visit, [&] {
            for (const std::string& line : shown) visit(line);
        });
        return out;
    }
};

// The log a flood leaves: the start, the first halts up to the head's size, one gap
// line that counts what is missing, and then every halt after the gap, newest last.
void expectHeadGapAndNewest(const Flood& flood, std::size_t bound) {
    const Lines log = flood.walk();
    ASSERT_GT(log.size(), kStart.size() + 2);
    EXPECT_TRUE(Lines(log.begin(), log.begin() + kStart.size()) == kStart);
    EXPECT_EQ(log.back(), "halt " + std::to_string(flood.added - 1));

    std::size_t gap = kStart.size();
    while (gap < log.size() && log[gap].rfind("halt ", 0) == 0) {
        EXPECT_EQ(log[gap], "halt " + std::to_string(gap - kStart.size()));
        ++gap;
    }
    ASSERT_LT(gap, log.size());
    const std::size_t firstAfter = std::stoul(log[gap + 1].substr(5));
    const std::size_t leftOut = firstAfter - (gap - kStart.size());
    EXPECT_EQ(log[gap], "... " + std::to_string(leftOut) + " lines left out ...");
    for (std::size_t i = gap + 1; i < log.size(); ++i) {
        ASSERT_EQ(log[i], "halt " + std::to_string(firstAfter + i - gap - 1));
    }

    // The bound holds all but the display's lines and the gap line.
    std::size_t bytes = 0;
    for (const std::string& line : log) bytes += line.size() + 1;
    for (const std::string& line : flood.shown) bytes -= line.size() + 1;
    EXPECT_LE(bytes, bound + log[gap].size() + 1);
}

TEST(ConsoleLogBound, FloodWhileHiddenKeepsTheHeadAndTheNewest) {
    constexpr std::size_t kBound = 1 << 20;
    Flood flood(kBound);
    flood.halts(1000000);
    expectHeadGapAndNewest(flood, kBound);
}

TEST(ConsoleLogBound, FloodWhileShownKeepsTheHeadAndTheNewest) {
    constexpr std::size_t kBound = 1 << 20;
    Flood flood(kBound);
    for (int round = 0; round < 40; ++round) {
        flood.halts(25000);
        flood.display(1000);
    }
    expectHeadGapAndNewest(flood, kBound);
    EXPECT_EQ(flood.shown.size(), 1000u);
}

// The head is the start of the log as it was, whatever the display had shown, and
// a head's worth of lines at the most; the gap's count goes on growing.
TEST(ConsoleLogBound, HeadIsBoundedAndTheGapKeepsCounting) {
    constexpr std::size_t kBound = 1 << 20;
    Flood flood(kBound);
    flood.display(1000);
    flood.halts(400000);
    const Lines first = flood.walk();
    flood.halts(400000);
    const Lines later = flood.walk();
    std::size_t headLines = 0;
    while (first[headLines].rfind("... ", 0) != 0) ++headLines;
    EXPECT_EQ(headLines, ConsoleLog::kHeadLines);
    EXPECT_TRUE(Lines(first.begin(), first.begin() + headLines) == Lines(later.begin(), later.begin() + headLines));
    EXPECT_NE(first[headLines], later[headLines]);
    expectHeadGapAndNewest(flood, kBound);
}

TEST(ConsoleLogBound, OneLineLeftOutIsCountedInTheSingular) {
    EXPECT_EQ(ConsoleLog::gapLine(1), "... 1 line left out ...");
}

// After clear the log starts afresh: a new head, no gap.
TEST(ConsoleLogBound, ClearForgetsHeadAndGap) {
    constexpr std::size_t kBound = 1 << 20;
    Flood flood(kBound);
    flood.halts(500000);
    flood.log.clear();
    flood.shown.clear();
    EXPECT_TRUE(flood.walk().empty());
    flood.add("Command: clear, save, help");
    flood.halts(10);
    const Lines log = flood.walk();
    ASSERT_EQ(log.size(), 11u);
    EXPECT_EQ(log.front(), "Command: clear, save, help");
}

}  // namespace
