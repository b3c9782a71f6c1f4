// The console's log without its window: every line the emulator and the user gave
// it, bounded in size, and the lines still waiting to be displayed. Free of Qt, so
// that any program can keep a log the same way.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace marlin {

// The console's first two lines, there before anything is logged.
constexpr std::string_view kConsoleBanner[] = {"Kestrel Console:", ""};

// Calls `visit` with each '\n'-ended line of `lines`, without its '\n'. Text after
// the last '\n' is not a line.
template <typename Visit> void forEachLine(std::string_view lines, Visit&& visit) {
    std::size_t start = 0;
    for (std::size_t end = lines.find('\n'); end != std::string_view::npos; end = lines.find('\n', start)) {
        visit(lines.substr(start, end - start));
        start = end + 1;
    }
}

// Lines of 8-bit text, each ended by '\n', packed into chunks of about a megabyte:
// adding a line allocates nothing most of the time, and the log never copies what
// it already holds in order to grow.
class LogLines {
public:
    void append(std::string_view line);
    // Appends '\n'-ended lines as they are.
    void appendLines(std::string_view lines);
    // Moves all of `other`'s lines to the end of these, leaving it empty.
    void takeAll(LogLines& other);
    // Removes the last `count` lines (all of them if there are fewer) and returns them, '\n'-ended.
    std::string takeLast(std::size_t count);
    // Removes whole lines from the front until at least `bytes` bytes are gone or none is left.
    void dropFront(std::size_t bytes);
    // Removes whole lines from the front, as many as fit in `maxLines` lines and
    // `maxBytes` bytes, and returns them, '\n'-ended.
    std::string takeFirst(std::size_t maxLines, std::size_t maxBytes);
    void clear();

    std::size_t lineCount() const { return lines_; }
    std::size_t byteCount() const { return bytes_; }
    bool empty() const { return lines_ == 0; }
    // All the lines in one string.
    std::string joined() const;
    // Calls `visit` with each line in order, without its '\n'.
    template <typename Visit> void forEachLine(Visit&& visit) const {
        for (const std::string& chunk : chunks_) marlin::forEachLine(chunk, visit);
    }

private:
    std::deque<std::string> chunks_;
    std::size_t lines_ = 0;
    std::size_t bytes_ = 0;
};

// The whole log, oldest line first, is: its head, the lines that have left the
// display, the display's own lines (which the display keeps, for the user may edit
// them there), and the lines added since, waiting for the display. Adding a line is
// cheap enough to do once per emulated instruction.
//
// Past its bound the log keeps its head and its newest lines and lets go of those
// in between; one line where they were says how many they were.
class ConsoleLog {
public:
    // Adds the banner, as a console that has just opened shows it.
    void addBanner() {
        for (const std::string_view line : kConsoleBanner) add(line);
    }
    // Past this size lines give way, a quarter of it at a time, so that a ROM logging
    // on every instruction cannot exhaust the memory.
    static constexpr std::size_t kMaxBytes = std::size_t{256} << 20;
    // The head: the first lines, kept whatever follows them. They hold the banner, the
    // cartridge header report and the run loop's first lines, what a user looks for
    // first, and a ROM that logs on every instruction would push them out within
    // seconds. 256 lines leave room for the start and the ROM's first notes; 64 KiB
    // (and a quarter of the bound at most) keeps long lines from making it large.
    static constexpr std::size_t kHeadLines = 256;
    static constexpr std::size_t kHeadBytes = std::size_t{64} << 10;

    // Hands over the display's lines, '\n'-ended, and empties the display.
    using TakeShownLines = std::function<std::string()>;

    // The line that stands for `count` lines left out.
    static std::string gapLine(std::size_t count);

    // Appends one line, to wait for the display.
    void add(std::string_view line) { pending_.append(line); }

    // Whether the log has grown past its bound; keepWithinBound then makes room.
    bool overBound() const { return head_.byteCount() + older_.byteCount() + pending_.byteCount() > maxBytes_; }
    // Settles the head the first time, then lets the lines after it go, oldest first,
    // until a quarter of the bound is free again. The display's lines are taken when
    // the head or the room needs them, for they come before the waiting ones.
    void keepWithinBound(const TakeShownLines& takeShownLines);

    // Lowers the bound (for tests).
    void limitBytes(std::size_t bytes) { maxBytes_ = bytes; }

    std::size_t pendingLineCount() const { return pending_.lineCount(); }
    bool hasPending() const { return !pending_.empty(); }
    // Removes the newest `count` waiting lines and returns them, '\n'-ended, for the
    // display; the waiting lines before them leave without being displayed.
    std::string takePending(std::size_t count);
    // The display lets go of '\n'-ended lines, its oldest ones: they stay in the log.
    void retire(std::string_view lines) { older_.appendLines(lines); }

    // Empties the log, head and gap included; the display empties itself.
    void clear();

    // Calls `visit` with every line of the log in order, without its '\n', and
    // `visitShown` where the display's lines belong, for it to visit them.
    template <typename Visit, typename VisitShown> void forEachLine(Visit&& visit, VisitShown&& visitShown) const {
        head_.forEachLine(visit);
        if (leftOut_ > 0) visit(std::string_view(gapLine(leftOut_)));
        older_.forEachLine(visit);
        visitShown();
        pending_.forEachLine(visit);
    }

private:
    void settleHead(const std::function<void()>& takeShown);
    // Drops lines from the front of `lines`, at least `bytes` bytes if it has them;
    // returns how many bytes went.
    std::size_t dropCounted(LogLines& lines, std::size_t bytes);

    LogLines head_;            // the first lines, once the bound was first reached
    std::size_t leftOut_ = 0;  // lines let go after the head
    bool headSettled_ = false;
    LogLines older_;    // lines that have left the display
    LogLines pending_;  // lines not yet displayed
    std::size_t maxBytes_ = kMaxBytes;
};

}  // namespace marlin
