// A host for tests: records what the core tells it and plays a scripted clock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/host.h"

namespace marlin::testing {

class FakeHost : public Host {
public:
    std::vector<std::string> console;
    std::vector<std::string> captions;
    std::vector<std::string> errors;  // "caption: text"
    int frames = 0;
    int pumps = 0;
    int waits = 0;
    bool fps = true;
    bool vsync = false;
    uint32_t clock = 0;
    uint32_t clockStep = 0;  // added to the clock after every reading
    uint8_t lastBgp = 0;
    unsigned restartRequests = 0;  // each answered once
    bool interrupt = false;        // answered while set

    std::function<void()> onPump;  // runs inside every pump, as a menu command would

    void pumpMessages() override {
        ++pumps;
        if (onPump) onPump();
    }
    void waitForMessages(uint32_t deadlineMs) override {
        ++waits;
        if (static_cast<int32_t>(deadlineMs - clock) > 0) clock = deadlineMs;  // ahead, across a wrap too
    }
    HostRequest takeRequest() override {
        if (interrupt) return HostRequest::Interrupt;
        if (restartRequests == 0) return HostRequest::None;
        --restartRequests;
        return HostRequest::Restart;
    }
    void setMainCaption(const std::string& text) override { captions.push_back(text); }
    bool optionChecked(Option option) override { return option == Option::Fps ? fps : vsync; }
    uint32_t clockMs() override {
        const uint32_t now = clock;
        clock += clockStep;
        return now;
    }
    void consoleLine(const std::string& line) override { console.push_back(line); }
    void modalError(const std::string& text, const std::string& caption) override {
        errors.push_back(caption + ": " + text);
    }
    void presentFrame(const uint8_t*, uint8_t bgp) override {
        ++frames;
        lastBgp = bgp;
    }
};

}  // namespace marlin::testing
