// Everything the emulation core needs from the program around it. The desktop
// program, the headless runner and the tests each provide one.
#pragma once

#include <cstdint>
#include <string>

namespace marlin {

// The two switches of the Option menu that the run loop reads while it runs.
enum class Option { Fps, Vsync };

// What the program around the run loop may want of it, once messages have been handled.
enum class HostRequest {
    None,
    Restart,    // start over as if just entered (a load or reset that could not nest deeper)
    Interrupt,  // return now, leaving the machine ready to carry on (a signal, Ctrl+C)
};

class Host {
public:
    // Handle whatever input and window events are pending, then return.
    virtual void pumpMessages() = 0;
    // Handle events as they arrive, returning once one has been handled or the
    // clock reaches `deadlineMs`, whichever comes first. Must not spin.
    virtual void waitForMessages(uint32_t deadlineMs) = 0;
    // Asked after messages were handled, until it answers None or Interrupt; each
    // restart is answered once. The loop acts on the answers at the top of its next pass.
    virtual HostRequest takeRequest() { return HostRequest::None; }
    virtual void setMainCaption(const std::string& text) = 0;
    virtual bool optionChecked(Option option) = 0;
    // Milliseconds from an arbitrary start; wraps like a 32-bit counter.
    virtual uint32_t clockMs() = 0;
    // Appends one line to the console log. The text is 8-bit, not necessarily UTF-8.
    virtual void consoleLine(const std::string& line) = 0;
    // A modal notice with one OK button; returns once the user has dismissed it.
    virtual void modalError(const std::string& text, const std::string& caption) = 0;
    // A new frame: 160x144 colour numbers 0-3, row-major, and the BGP byte that maps
    // them to shades (see palette.h). The pointer is valid until the next call.
    virtual void presentFrame(const uint8_t* shades, uint8_t bgp) = 0;

protected:
    ~Host() = default;
};

}  // namespace marlin
