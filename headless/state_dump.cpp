#include "state_dump.h"

namespace marlin::headless {
namespace {

void addNumber(std::string& json, const char* key, int64_t value) {
    json += '"';
    json += key;
    json += "\":";
    json += std::to_string(value);
    json += ',';
}

}  // namespace

std::string stateJson(const Machine& m, uint64_t instructions, uint64_t frames) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string json;
    json.reserve(2 * kMemorySize + m.shades.size() + 512);
    json += '{';
    addNumber(json, "a", m.A);
    addNumber(json, "f", m.F);
    addNumber(json, "b", m.B);
    addNumber(json, "c", m.C);
    addNumber(json, "d", m.D);
    addNumber(json, "e", m.E);
    addNumber(json, "h", m.H);
    addNumber(json, "l", m.L);
    addNumber(json, "sp", m.SP);
    addNumber(json, "pc", m.PC);
    addNumber(json, "ime", m.IME);
    addNumber(json, "running", m.running);
    addNumber(json, "instruction_cycles", m.instructionCycles);
    addNumber(json, "last_write_address", m.lastWriteAddress);
    addNumber(json, "divider_count", m.dividerCount);
    addNumber(json, "timer_period", m.timerPeriod);
    addNumber(json, "instructions", static_cast<int64_t>(instructions));
    addNumber(json, "frames", static_cast<int64_t>(frames));
    json += "\"memory\":\"";
    for (uint8_t byte : m.memory) {
        json += kDigits[byte >> 4];
        json += kDigits[byte & 0xF];
    }
    json += "\",\"shade\":\"";
    for (uint8_t shade : m.shades) json += static_cast<char>('0' + (shade & 3));
    json += "\"}\n";
    return json;
}

}  // namespace marlin::headless
