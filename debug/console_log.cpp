/*
 * Implements the chunked line store and the bounded console log built on it. LogLines keeps
 * '\n'-ended text in a deque of chunks, with running line and byte counts that each method adjusts
 * by exactly the bytes it moves. ConsoleLog moves lines between its parts: add fills pending_,
 * takePending hands the newest to the display and passes the rest to older_, and retire and the
 * display's handover also feed older_. Past the bound, keepWithinBound settles head_ once from the
 * log's front, then drops whole lines after it and counts them in leftOut_ for the gap line.
 */
#include "console_log.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace marlin {

// ---- LogLines -----------------------------------------------------------------------

namespace {

// Each new chunk reserves at least 1 MiB; a longer line gets a chunk of its own size.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

std::size_t lineEnds(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

void LogLines::append(std::string_view line) {
    // A new chunk starts only when the line and its '\n' would pass the back chunk's capacity, so
    // a chunk never reallocates and moves its text.
    if (chunks_.empty() || chunks_.back().size() + line.size() + 1 > chunks_.back().capacity()) {
        chunks_.emplace_back().reserve(std::max(kChunkBytes, line.size() + 1));
    }
    std::string& chunk = chunks_.back();
    chunk += line;
    chunk += '\n';
    // A line break inside the text (a cartridge title may hold one) starts a line, as in the text box.
    lines_ += 1 + lineEnds(line);
    bytes_ += line.size() + 1;
}

void LogLines::appendLines(std::string_view lines) {
    if (lines.empty()) return;
    if (chunks_.empty() || chunks_.back().size() + lines.size() > chunks_.back().capacity()) {
        chunks_.emplace_back().reserve(std::max(kChunkBytes, lines.size()));
    }
    chunks_.back() += lines;
    lines_ += lineEnds(lines);
    bytes_ += lines.size();
}

void LogLines::takeAll(LogLines& other) {
    for (std::string& chunk : other.chunks_) chunks_.push_back(std::move(chunk));
    lines_ += other.lines_;
    bytes_ += other.bytes_;
    other.chunks_.clear();
    other.lines_ = 0;
    other.bytes_ = 0;
}

// Whole chunks come off the back while they fit the count; the first chunk holding more lines than
// are still wanted is split, and the loop ends.
std::string LogLines::takeLast(std::size_t count) {
    std::vector<std::string> pieces;  // newest first
    std::size_t taken = 0;
    while (taken < count && !chunks_.empty()) {
        std::string& chunk = chunks_.back();
        const std::size_t inChunk = lineEnds(chunk);
        if (taken + inChunk <= count) {
            taken += inChunk;
            bytes_ -= chunk.size();
            pieces.push_back(std::move(chunk));
            chunks_.pop_back();
            continue;
        }
        // Step back over the line ends still wanted; the line before them ends at `from` - 1.
        std::size_t from = chunk.size();
        // With "a\nb\nc\n" and two lines wanted, rfind finds the ends at 5, 3 and 1, so `from`
        // becomes 2 and "b\nc\n" is taken.
        for (std::size_t seen = 0; seen <= count - taken; ++seen) from = chunk.rfind('\n', from - 1);
        ++from;
        pieces.push_back(chunk.substr(from));
        bytes_ -= chunk.size() - from;
        chunk.resize(from);
        taken = count;
    }
    lines_ -= taken;
    // Pieces were gathered newest first, so they are joined in reverse; a single piece is moved
    // out without joining.
    if (pieces.size() == 1) return std::move(pieces.front());
    std::string last;
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) last += *piece;
    return last;
}

void LogLines::dropFront(std::size_t bytes) {
    while (bytes > 0 && !chunks_.empty()) {
        std::string& chunk = chunks_.front();
        if (chunk.size() <= bytes) {
            bytes -= chunk.size();
            bytes_ -= chunk.size();
            lines_ -= lineEnds(chunk);
            chunks_.pop_front();
            continue;
        }
        // The cut ends at the '\n' of the line holding byte `bytes` - 1, so at least `bytes` go:
        // with "ab\ncd\n" and 2 bytes, end is 3 and "ab\n" goes.
        const std::size_t end = chunk.find('\n', bytes - 1) + 1;  // whole lines only
        lines_ -= lineEnds(std::string_view(chunk).substr(0, end));
        bytes_ -= end;
        chunk.erase(0, end);
        bytes = 0;
    }
}

std::string LogLines::takeFirst(std::size_t maxLines, std::size_t maxBytes) {
    std::string first;
    while (maxLines > 0 && !chunks_.empty()) {
        std::string& chunk = chunks_.front();
        // Whole lines that fit, up to the end of this chunk.
        std::size_t end = 0;
        while (maxLines > 0 && end < chunk.size()) {
            const std::size_t lineEnd = chunk.find('\n', end) + 1;
            // A line longer than the bytes left stops the take even if shorter ones follow: with 2
            // lines and 5 bytes from "ab\ncde\n", only "ab\n" is taken.
            if (lineEnd - end > maxBytes) break;
            maxBytes -= lineEnd - end;
            --maxLines;
            end = lineEnd;
        }
        first.append(chunk, 0, end);
        lines_ -= lineEnds(std::string_view(chunk).substr(0, end));
        bytes_ -= end;
        // A chunk only partly taken keeps its rest at the front and ends the take; a chunk taken
        // whole is popped and the next one is tried.
        if (end < chunk.size()) {
            chunk.erase(0, end);
            break;
        }
        chunks_.pop_front();
    }
    return first;
}

void LogLines::clear() {
    chunks_.clear();
    lines_ = 0;
    bytes_ = 0;
}

std::string LogLines::joined() const {
    std::string all;
    all.reserve(bytes_);
    for (const std::string& chunk : chunks_) all += chunk;
    return all;
}

// ---- ConsoleLog ---------------------------------------------------------------------

std::string ConsoleLog::gapLine(std::size_t count) {
    return "... " + std::to_string(count) + (count == 1 ? " line" : " lines") + " left out ...";
}

void ConsoleLog::keepWithinBound(const TakeShownLines& takeShownLines) {
    bool shownTaken = false;
    // The display's lines join the older ones, whose end they continue.
    auto takeShown = [&] {
        if (shownTaken) return;
        shownTaken = true;
        older_.appendLines(takeShownLines());
    };
    if (!headSettled_) settleHead(takeShown);

    // A quarter at a time, so that a flood of lines pays for the move only now and then.
    const std::size_t total = head_.byteCount() + older_.byteCount() + pending_.byteCount();
    // With a bound of 1000 bytes, keep is 750; holding 1100 bytes, 350 must go.
    const std::size_t keep = maxBytes_ / 4 * 3;
    if (total <= keep) return;
    std::size_t excess = total - keep;
    // older_ goes first, as the oldest after the head; the display's lines join it only if that is
    // not enough, and the waiting lines go last.
    excess -= dropCounted(older_, excess);
    if (excess == 0) return;
    takeShown();
    excess -= dropCounted(older_, excess);
    if (excess == 0) return;
    dropCounted(pending_, excess);
}

void ConsoleLog::settleHead(const std::function<void()>& takeShown) {
    headSettled_ = true;
    std::size_t lines = kHeadLines;
    std::size_t bytes = std::min(kHeadBytes, maxBytes_ / 4);
    // From the log's start on: the older lines, the display's, the waiting ones.
    // Returns whether the head wants more than `source` had.
    auto takeFrom = [&](LogLines& source) {
        const std::string first = source.takeFirst(lines, bytes);
        head_.appendLines(first);
        lines -= static_cast<std::size_t>(std::count(first.begin(), first.end(), '\n'));
        bytes -= first.size();
        return source.empty() && lines > 0 && bytes > 0;
    };
    // The display's lines are taken only when older_ ran dry with budget left; they join older_,
    // which is read again before pending_.
    if (!takeFrom(older_)) return;
    takeShown();
    if (!takeFrom(older_)) return;
    takeFrom(pending_);
}

std::size_t ConsoleLog::dropCounted(LogLines& lines, std::size_t bytes) {
    const std::size_t linesBefore = lines.lineCount();
    const std::size_t bytesBefore = lines.byteCount();
    lines.dropFront(std::min(bytes, bytesBefore));
    leftOut_ += linesBefore - lines.lineCount();
    // dropFront removes whole lines and may remove more than asked; the return is capped at
    // `bytes` so the caller's excess never wraps below zero.
    return std::min(bytes, bytesBefore - lines.byteCount());
}

std::string ConsoleLog::takePending(std::size_t count) {
    std::string newest = pending_.takeLast(count);
    // pending_ now holds only lines older than those returned, so moving them after older_ keeps
    // the log's order.
    older_.takeAll(pending_);
    return newest;
}

void ConsoleLog::clear() {
    head_.clear();
    leftOut_ = 0;
    // The head is settled afresh the next time the log passes its bound.
    headSettled_ = false;
    older_.clear();
    pending_.clear();
}

}  // namespace marlin
