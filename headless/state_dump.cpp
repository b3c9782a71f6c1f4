/*
 * Builds the machine state as one compact JSON line: registers, flags and counters as numbers,
 * memory as upper-case hex with two digits per byte, and the picture as one digit per pixel.
 */
#include "state_dump.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace marlin::headless {

std::string stateJson(const Machine& m, uint64_t instructions, uint64_t frames) {
    const auto* memory = reinterpret_cast<const char*>(m.memory.data());
    QByteArray shade(static_cast<qsizetype>(m.shades.size()), '0');
    for (std::size_t i = 0; i < m.shades.size(); ++i) {
        // Only the low two bits are kept, so each pixel is a digit from '0' to '3' whatever the
        // byte holds.
        shade[static_cast<qsizetype>(i)] = static_cast<char>('0' + (m.shades[i] & 3));
    }

    const QJsonObject state{
        {"a", m.A},
        {"f", m.F},
        {"b", m.B},
        {"c", m.C},
        {"d", m.D},
        {"e", m.E},
        {"h", m.H},
        {"l", m.L},
        {"sp", m.SP},
        {"pc", m.PC},
        {"ime", m.IME},
        {"running", m.running},
        {"instruction_cycles", m.instructionCycles},
        {"last_write_address", m.lastWriteAddress},
        {"divider_count", m.dividerCount},
        {"timer_period", static_cast<qint64>(m.timerPeriod)},
        {"instructions", static_cast<qint64>(instructions)},
        {"frames", static_cast<qint64>(frames)},
        {"memory", QString::fromLatin1(QByteArray(memory, static_cast<qsizetype>(m.memory.size())).toHex().toUpper())},
        {"shade", QString::fromLatin1(shade)},
    };
    // The newline ends the file's single line.
    return QJsonDocument(state).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

}  // namespace marlin::headless
