#include "script_host.h"

#include <string_view>
#include <thread>
#include <utility>

namespace marlin::python {

ScriptHost::ScriptHost() {
    console_.addBanner();  // as the desktop program's console starts
}

// Sleeps to the millisecond boundary at which the clock reads `deadlineMs`, so
// that the 4 ms windows keep their length on average instead of drifting later.
void ScriptHost::waitForMessages(uint32_t deadlineMs) {
    using std::chrono::milliseconds;
    const auto elapsed = std::chrono::duration_cast<milliseconds>(Clock::now() - start_).count();
    const auto remaining = static_cast<int32_t>(deadlineMs - static_cast<uint32_t>(elapsed));
    if (remaining > 0) std::this_thread::sleep_until(start_ + milliseconds(elapsed + remaining));
}

void ScriptHost::setStopCheck(std::function<bool()> shouldStop) {
    shouldStop_ = std::move(shouldStop);
    nextStopCheckMs_ = clockMs();
}

HostRequest ScriptHost::takeRequest() {
    if (!shouldStop_) return HostRequest::None;
    const uint32_t now = clockMs();
    if (static_cast<int32_t>(now - nextStopCheckMs_) < 0) return HostRequest::None;
    nextStopCheckMs_ = now + kStopCheckMs;
    return shouldStop_() ? HostRequest::Interrupt : HostRequest::None;
}

uint32_t ScriptHost::clockMs() {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count());
}

void ScriptHost::consoleLine(const std::string& line) {
    console_.add(line);
    // Nothing displays the log, so it has no lines of a display to hand over.
    if (console_.overBound()) console_.keepWithinBound([] { return std::string(); });
}

void ScriptHost::presentFrame(const uint8_t*, uint8_t bgp) {
    presented_ = true;
    lastBgp_ = bgp;  // the shades stay in the machine until the next picture
}

std::string ScriptHost::consoleText() const {
    std::string text;
    console_.forEachLine(
        [&](std::string_view line) {
            text += line;
            text += '\n';
        },
        [] {});
    return text;
}

}  // namespace marlin::python
