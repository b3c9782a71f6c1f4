// The console's log on its own: the chunked store of lines, the one walk over the
// whole log, the hand-over of lines to and from the display, and the bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "console_log.h"

using marlin::ConsoleLog;
using marlin::LogLines;

namespace {

using Lines = std::vector<std::string>;

Lines linesOf(std::string_view text) {
    Lines out;
    marlin::forEachLine(text, [&out](std::string_view line) { out.emplace_back(line); });
    return out;
}

std::string joinedWithEnds(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    return text;
}

// A display that holds its lines the way the text box does, for the log to walk and take back.
struct FakeDisplay {
    Lines shown;

    std::string takeAll() {
        std::string text = joinedWithEnds(shown);
        shown.clear();
        return text;
    }
};

Lines walk(const ConsoleLog& log, const FakeDisplay& display) {
    Lines out;
    auto visit = [&out](std::string_view line) { out.emplace_back(line); };
    log.forEachLine(visit, [&] {
        for (const std::string& line : display.shown) visit(line);
    });
    return out;
}

std::size_t bytesOf(Lines::const_iterator first, Lines::const_iterator last) {
    std::size_t bytes = 0;
    for (auto line = first; line != last; ++line) bytes += line->size() + 1;
    return bytes;
}

}  // namespace

TEST(ForEachLine, SplitsAtEveryLineEndAndIgnoresAnUnendedTail) {
    EXPECT_EQ(linesOf(""), Lines{});
    EXPECT_EQ(linesOf("\n"), Lines{""});
    EXPECT_EQ(linesOf("a\n\nb\n"), (Lines{"a", "", "b"}));
    EXPECT_EQ(linesOf("a\nno end"), Lines{"a"});
    EXPECT_EQ(linesOf(std::string_view("\r\xE9\0\n", 4)), Lines{std::string("\r\xE9\0", 3)});
}

// The store spans many chunks once it holds more than a megabyte.
TEST(LogLines, KeepOrderAcrossChunks) {
    LogLines log;
    Lines expected;
    for (int i = 0; i < 300000; ++i) {
        if (i == 150000) {
            expected.push_back(std::string(3 << 20, 'x'));  // longer than a chunk
            log.append(expected.back());
        }
        expected.push_back("line " + std::to_string(i));
        log.append(expected.back());
    }
    EXPECT_EQ(log.lineCount(), expected.size());
    EXPECT_EQ(log.byteCount(), bytesOf(expected.begin(), expected.end()));

    // The last 100,000 lines reach back over more than one chunk.
    std::string last;
    for (auto line = expected.end() - 100000; line != expected.end(); ++line) last += *line + '\n';
    EXPECT_TRUE(log.takeLast(100000) == last);
    expected.erase(expected.end() - 100000, expected.end());
    EXPECT_TRUE(linesOf(log.joined()) == expected);
    EXPECT_EQ(log.lineCount(), expected.size());

    // Dropping from the front removes whole lines only: at least the bytes asked for.
    log.dropFront(1500000);
    const std::size_t remaining = log.lineCount();
    EXPECT_GE(bytesOf(expected.begin(), expected.end() - remaining), 1500000u);
    expected.erase(expected.begin(), expected.end() - remaining);
    EXPECT_TRUE(linesOf(log.joined()) == expected);
    EXPECT_EQ(log.byteCount(), bytesOf(expected.begin(), expected.end()));

    LogLines into;
    into.append("first");
    into.append("a\nb");  // a line break inside a line makes two
    expected.insert(expected.begin(), {"a", "b"});
    into.takeAll(log);
    EXPECT_TRUE(log.empty() && log.byteCount() == 0);
    EXPECT_EQ(into.lineCount(), expected.size() + 1);
    EXPECT_EQ(into.takeLast(expected.size()).substr(0, 4), std::string("a\nb\n"));
    EXPECT_EQ(into.lineCount(), std::size_t{1});
    EXPECT_TRUE(into.takeLast(1000000) == "first\n");
    EXPECT_TRUE(into.empty() && into.byteCount() == 0);

    into.appendLines("one\ntwo\n");
    into.appendLines("");
    EXPECT_EQ(into.lineCount(), 2u);
    EXPECT_EQ(into.byteCount(), 8u);
    EXPECT_EQ(into.joined(), "one\ntwo\n");
}

// Lines go from waiting, to the display, to older; the walk finds each where it is.
TEST(ConsoleLog, WalksOlderThenShownThenWaitingLines) {
    ConsoleLog log;
    FakeDisplay display;
    display.shown = {"Kestrel Console:", ""};
    for (const char* line : {"one", "two", "three"}) log.add(line);
    EXPECT_EQ(walk(log, display), (Lines{"Kestrel Console:", "", "one", "two", "three"}));
    EXPECT_EQ(log.pendingLineCount(), 3u);

    // Only the newest two reach the display; "one" stays in the log, before them.
    log.retire(display.takeAll());
    display.shown = linesOf(log.takePending(2));
    EXPECT_EQ(display.shown, (Lines{"two", "three"}));
    EXPECT_FALSE(log.hasPending());
    log.add("four");
    EXPECT_EQ(walk(log, display), (Lines{"Kestrel Console:", "", "one", "two", "three", "four"}));

    // The display lets its oldest line go: it stays in its place.
    log.retire(display.shown.front() + '\n');
    display.shown.erase(display.shown.begin());
    EXPECT_EQ(walk(log, display), (Lines{"Kestrel Console:", "", "one", "two", "three", "four"}));

    log.clear();
    display.shown.clear();
    EXPECT_EQ(walk(log, display), Lines{});
    EXPECT_FALSE(log.hasPending());
}

// Past the bound the head stays, the lines after it go, oldest first, and one line
// counts them. The display's lines are taken only when the older ones are not enough.
TEST(ConsoleLog, StaysUnderItsBoundKeepingItsHead) {
    ConsoleLog log;
    FakeDisplay display;
    int displayTaken = 0;
    auto takeShown = [&] {
        ++displayTaken;
        return display.takeAll();
    };
    log.limitBytes(700);  // a head of 175 bytes at most
    Lines added;
    auto add = [&](const std::string& line) {
        added.push_back(line);
        log.add(line);
        if (log.overBound()) log.keepWithinBound(takeShown);
    };

    for (int i = 0; i < 80; ++i) add("old " + std::to_string(100 + i));
    log.retire(log.takePending(0));
    display.shown = {"shown 1", "shown 2"};
    for (int i = 0; i < 20; ++i) add("new " + std::to_string(100 + i));
    EXPECT_EQ(displayTaken, 0);
    Lines all = walk(log, display);
    const Lines head(added.begin(), added.begin() + 21);  // 21 lines of 8 bytes
    EXPECT_TRUE(Lines(all.begin(), all.begin() + 21) == head);
    EXPECT_EQ(all[21], "... 23 lines left out ...");
    EXPECT_EQ(all[22], "old 144");
    EXPECT_EQ(all[all.size() - 21], "shown 2");
    EXPECT_EQ(all.back(), "new 119");

    // The waiting lines alone go past the bound: the display's lines go before them.
    for (int i = 0; i < 200; ++i) add("more " + std::to_string(100 + i));
    EXPECT_GE(displayTaken, 1);
    EXPECT_TRUE(display.shown.empty());
    all = walk(log, display);
    EXPECT_TRUE(Lines(all.begin(), all.begin() + 21) == head);
    const std::size_t newest = all.size() - 22;
    EXPECT_EQ(all[21], ConsoleLog::gapLine(added.size() - 21 - newest + 2));  // the display's two lines among them
    EXPECT_TRUE(std::equal(all.begin() + 22, all.end(), added.end() - static_cast<long>(newest)));
    EXPECT_LE(bytesOf(all.begin(), all.end()) - all[21].size() - 1, 700u);

    log.clear();
    EXPECT_EQ(walk(log, display), Lines{});
}
