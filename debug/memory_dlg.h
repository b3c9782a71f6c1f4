// Memory dump viewer: ten rows of sixteen bytes per dump, appended to a capped text box.
#pragma once

#include <QDialog>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/machine.h"

class QTextEdit;

// The text the dump box holds: lines joined by CR LF, never longer than its capacity.
// An append that would pass the capacity keeps only the leading characters that fit,
// so a full box takes nothing more.
class CappedLines {
public:
    explicit CappedLines(std::size_t capacity) : capacity_(capacity) {}

    // Adds `line` and its CR LF; returns whether any character was stored.
    bool append(std::string_view line);
    const std::string& text() const { return text_; }

private:
    std::size_t capacity_;
    std::string text_;
};

// The column header of a dump, and one 52-character row: the address, then sixteen bytes
// each after a space. `address` advances past the row, wrapping from 0xFFFF to 0x0000.
inline constexpr std::string_view kDumpHeader = "     +0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F";
std::string dumpRow(const marlin::Machine& machine, uint16_t& address);

class TSMemory : public QDialog {
    Q_OBJECT
public:
    static constexpr std::size_t kMemorCapacity = 592;
    static constexpr int kRowsPerDump = 10;

    explicit TSMemory(const marlin::Machine& machine, QWidget* parent = nullptr);

    // Shows the window, then appends the header and ten rows starting at `address`,
    // which advances by 160 (wrapping).
    void dump(uint16_t& address);

    // What `Memor` holds, CR LF breaks included.
    const std::string& memorText() const { return memorText_.text(); }

private:
    void showMemorText();

    const marlin::Machine& machine_;
    CappedLines memorText_{kMemorCapacity};
    QTextEdit* Memor;
};

extern TSMemory* SMemory;
