#include "headless_host.h"

#include <thread>

#include "terminal_text.h"

namespace marlin::headless {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

namespace {

// Echoed lines wait for the next message pump, about a millisecond, or until this many bytes have gathered.
constexpr std::size_t kEchoBufferBytes = std::size_t{64} << 10;

}  // namespace

HeadlessHost::HeadlessHost(const HostSettings& settings, const volatile std::sig_atomic_t& stopFlag, int out,
                           std::FILE* err)
    : settings_(settings), stopFlag_(stopFlag), err_(err) {
    if (settings_.keepConsole) console_.addBanner();  // as the desktop's console starts
    echo_.setGiveUp(settings_.giveUpWaiting);
    if (settings_.echoConsole && !echo_.openDescriptor(out, "standard output", echoError_)) echoFailed_ = true;
    echoToTerminal_ = echo_.isTerminal();
}

// Runs about once a millisecond: the moment to let a reader of standard output
// see the lines so far.
void HeadlessHost::pumpMessages() { flushEcho(); }

// Sleeps to the millisecond boundary at which the clock reads `deadlineMs`, so
// that the 4 ms windows keep their length on average instead of drifting later.
// The deadline is in the clock's wrapping milliseconds: widened back to the moment
// the clock reads it, across a wrap too.
void HeadlessHost::waitForMessages(uint32_t deadlineMs) {
    const auto elapsed = std::chrono::duration_cast<milliseconds>(steady_clock::now() - start_).count();
    const auto remaining = static_cast<int32_t>(deadlineMs - (settings_.clockStartMs + static_cast<uint32_t>(elapsed)));
    if (remaining > 0) std::this_thread::sleep_until(start_ + milliseconds(elapsed + remaining));
}

HostRequest HeadlessHost::takeRequest() {
    return stopFlag_ || interrupted_ || echoFailed_ ? HostRequest::Interrupt : HostRequest::None;
}

uint32_t HeadlessHost::clockMs() {
    const auto elapsed = std::chrono::duration_cast<milliseconds>(steady_clock::now() - start_).count();
    return settings_.clockStartMs + static_cast<uint32_t>(elapsed);
}

void HeadlessHost::consoleLine(const std::string& line) {
    if (settings_.echoConsole) echo(line);
    if (settings_.keepConsole) {
        console_.add(line);
        if (console_.overBound()) console_.keepWithinBound([] { return std::string(); });  // nothing is on show
    }
}

std::string HeadlessHost::consoleText() const {
    std::string text;
    forEachConsoleLine([&text](std::string_view line) {
        text += line;
        text += '\n';
    });
    return text;
}

void HeadlessHost::echoInto(TraceWriter& trace) {
    flushEcho();
    echoTrace_ = &trace;
}

void HeadlessHost::echo(std::string_view line) {
    if (echoFailed_) return;  // the run is ending; what follows cannot be written either
    if (echoToTerminal_) {
        escaped_.clear();
        appendForTerminal(escaped_, line);
        line = escaped_;
    }
    if (echoTrace_) {
        echoTrace_->insertLine(line);
        return;
    }
    echoBuffer_ += line;
    echoBuffer_ += '\n';
    if (echoBuffer_.size() >= kEchoBufferBytes) flushEcho();
}

void HeadlessHost::flushEcho() {
    if (echoBuffer_.empty()) return;
    if (!echoFailed_ && !echo_.write(echoBuffer_.data(), echoBuffer_.size(), echoError_)) echoFailed_ = true;
    echoBuffer_.clear();
}

bool HeadlessHost::finishEcho(std::string& error) {
    flushEcho();
    if (echoFailed_) error = echoError_;
    return !echoFailed_;
}

void HeadlessHost::modalError(const std::string& text, const std::string& caption) {
    flushEcho();  // the lines before the notice come first
    std::fprintf(err_, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(err_);
}

void HeadlessHost::presentFrame(const uint8_t*, uint8_t bgp) {
    presented_ = true;
    lastBgp_ = bgp;  // the shades stay in the machine until the next picture
}

}  // namespace marlin::headless
