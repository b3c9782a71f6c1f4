#include "headless_host.h"

#include <thread>

namespace marlin::headless {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

HeadlessHost::HeadlessHost(const HostSettings& settings, const volatile std::sig_atomic_t& stopFlag, std::FILE* out,
                           std::FILE* err)
    : settings_(settings), stopFlag_(stopFlag), out_(out), err_(err) {
    if (settings_.keepConsole) console_ = "Kestrel Console:\n\n";
}

// Runs about once a millisecond: the moment to let a reader of standard output
// see the lines so far.
void HeadlessHost::pumpMessages() {
    if (outputPending_) {
        std::fflush(out_);
        outputPending_ = false;
    }
}

// Sleeps to the millisecond boundary at which the clock reads `deadlineMs`, so
// that the 4 ms windows keep their length on average instead of drifting later.
void HeadlessHost::waitForMessages(uint32_t deadlineMs) {
    const auto elapsed = std::chrono::duration_cast<milliseconds>(steady_clock::now() - start_).count();
    const auto remaining = static_cast<int32_t>(deadlineMs - static_cast<uint32_t>(elapsed));
    if (remaining > 0) std::this_thread::sleep_until(start_ + milliseconds(elapsed + remaining));
}

uint32_t HeadlessHost::clockMs() {
    return static_cast<uint32_t>(std::chrono::duration_cast<milliseconds>(steady_clock::now() - start_).count());
}

void HeadlessHost::consoleLine(const std::string& line) {
    if (settings_.echoConsole) {
        std::fwrite(line.data(), 1, line.size(), out_);
        std::fputc('\n', out_);
        outputPending_ = true;
    }
    if (settings_.keepConsole) {
        console_ += line;
        console_ += '\n';
    }
}

void HeadlessHost::modalError(const std::string& text, const std::string& caption) {
    std::fflush(out_);
    std::fprintf(err_, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(err_);
}

void HeadlessHost::presentFrame(const uint8_t*, uint8_t bgp) {
    presented_ = true;
    lastBgp_ = bgp;   // the shades stay in the machine until the next picture
}

}  // namespace marlin::headless
