// Every instruction of the main page against single-step vectors recorded on real
// hardware (tests/data/sst). The vectors know nothing of this program's memory map or
// its deliberate departures from the hardware, so each expectation is first
// translated to what this CPU must do; everything else has to agree exactly.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "core/cpu.h"
#include "fake_host.h"

namespace marlin {
namespace {

constexpr uint16_t kUntouched = 0x1234;  // a last write address no store can produce

struct Registers {
    uint8_t a = 0, f = 0, b = 0, c = 0, d = 0, e = 0, h = 0, l = 0;
    uint16_t sp = 0, pc = 0;
    uint8_t ime = 0;
    bool operator==(const Registers&) const = default;
};

std::string describe(const Registers& r) {
    char text[128];
    std::snprintf(text, sizeof text, "A=%02X F=%02X B=%02X C=%02X D=%02X E=%02X H=%02X L=%02X SP=%04X PC=%04X IME=%d",
                  r.a, r.f, r.b, r.c, r.d, r.e, r.h, r.l, r.sp, r.pc, r.ime);
    return text;
}

using Bytes = std::map<uint16_t, uint8_t>;  // address -> byte; every other address holds 0

struct Vector {
    std::string name;
    Registers before, after;
    Bytes ramBefore, ramAfter;
};

Registers registersFrom(const nlohmann::json& state) {
    Registers r;
    r.a = state.at("a");
    r.f = state.at("f");
    r.b = state.at("b");
    r.c = state.at("c");
    r.d = state.at("d");
    r.e = state.at("e");
    r.h = state.at("h");
    r.l = state.at("l");
    r.sp = state.at("sp");
    r.pc = state.at("pc");
    r.ime = state.at("ime");
    return r;
}

Bytes ramFrom(const nlohmann::json& state) {
    Bytes ram;
    for (const auto& entry : state.at("ram")) ram[entry.at(0).get<uint16_t>()] = entry.at(1).get<uint8_t>();
    return ram;
}

std::vector<Vector> loadVectors(const std::string& path) {
    std::vector<Vector> vectors;
    const std::unique_ptr<gzFile_s, int (*)(gzFile)> file(gzopen(path.c_str(), "rb"), gzclose);
    if (!file) return vectors;
    std::string line;
    char buffer[4096];
    while (gzgets(file.get(), buffer, sizeof buffer)) {
        line += buffer;
        if (line.back() != '\n') continue;
        const nlohmann::json json = nlohmann::json::parse(line);
        const auto& initial = json.at("initial");
        const auto& final = json.at("final");
        vectors.push_back(
            {json.at("name"), registersFrom(initial), registersFrom(final), ramFrom(initial), ramFrom(final)});
        line.clear();
    }
    return vectors;
}

// ---- what this CPU must do, given what the hardware did ----------------------------

struct Expected {
    Registers registers;
    Bytes memory;
    uint16_t lastWrite = kUntouched;
    std::vector<std::string> console;
};

enum class Gate { Asked, NotAsked };

struct Store {
    uint16_t address;
    Gate gate;
};

uint16_t pairOf(uint8_t high, uint8_t low) { return static_cast<uint16_t>(high << 8 | low); }

// The data stores (not stack writes) an opcode makes, in order.
std::vector<Store> storesOf(uint8_t op, const Registers& r, uint16_t nn, uint8_t n) {
    const uint16_t hl = pairOf(r.h, r.l);
    // clang-format off
    switch (op) {
    case 0x02: return {{pairOf(r.b, r.c), Gate::Asked}};
    case 0x12: return {{pairOf(r.d, r.e), Gate::Asked}};
    case 0x22: case 0x32: case 0x36: case 0x35:
    case 0x70: case 0x71: case 0x72: case 0x73: case 0x74: case 0x75: case 0x77: return {{hl, Gate::Asked}};
    case 0x34: return {{hl, Gate::NotAsked}};
    case 0x08: return {{nn, Gate::Asked}, {static_cast<uint16_t>(nn + 1), Gate::Asked}};
    case 0xEA: return {{nn, Gate::Asked}};
    case 0xE0: return {{static_cast<uint16_t>(0xFF00 + n), Gate::NotAsked}};
    case 0xE2: return {{static_cast<uint16_t>(0xFF00 + r.c), Gate::NotAsked}};
    default: return {};
    }
    // clang-format on
}

// The memory map: ROM and the unusable area always closed, object memory while STAT
// bit 1 is set, video RAM while bits 1 and 0 are.
bool refused(uint8_t stat, uint16_t a) {
    if (a < 0x8000 || (a >= 0xFEA0 && a <= 0xFEFF)) return true;
    if ((stat & 0x02) && a >= 0xFE00 && a <= 0xFE9F) return true;
    return (stat & 0x03) == 0x03 && a >= 0x8000 && a <= 0x9FFF;
}

// Rewrites one hardware store into what the store routine makes of it; returns
// false when the store is dropped.
bool translateStore(Expected& x, const Bytes& before, const Store& store, uint8_t stat) {
    const uint16_t a = store.address;
    const auto initial = before.count(a) ? before.at(a) : uint8_t{0};
    const bool dropped = (store.gate == Gate::Asked && refused(stat, a)) || a < 0x8000 || (a >= 0xFEA0 && a <= 0xFEFF);
    if (dropped) {
        x.memory[a] = initial;
        return false;
    }
    const uint8_t value = x.memory[a];
    if (a >= 0xC000 && a <= 0xDDFF) {
        x.memory[static_cast<uint16_t>(a + 0x2000)] = value;
    } else if (a >= 0xE000 && a <= 0xFDFF) {
        x.memory[static_cast<uint16_t>(a - 0x2000)] = value;
    } else if (a < 0xC000 || a >= 0xFE00) {
        x.lastWrite = a;
    }
    return true;
}

Expected translate(const Vector& v) {
    Expected x{v.after, v.ramBefore, kUntouched, {}};
    for (const auto& [address, value] : v.ramAfter) x.memory[address] = value;
    const auto before = [&](uint16_t a) { return v.ramBefore.count(a) ? v.ramBefore.at(a) : uint8_t{0}; };
    const Registers& r = v.before;
    const uint8_t op = before(r.pc);
    const uint8_t n = before(static_cast<uint16_t>(r.pc + 1));
    const uint16_t nn = pairOf(before(static_cast<uint16_t>(r.pc + 2)), n);

    for (const Store& store : storesOf(op, r, nn, n)) {
        const bool landed = translateStore(x, v.ramBefore, store, before(kSTAT));
        if (op == 0x35 && !landed) x.registers.f = r.f;  // DEC (HL) refused does nothing at all
    }

    // The stack write of CALL and RST: the address of the CALL's last byte, the RST's own.
    const auto saves = [&](uint16_t value) {
        x.memory[static_cast<uint16_t>(r.sp - 1)] = static_cast<uint8_t>(value >> 8);
        x.memory[static_cast<uint16_t>(r.sp - 2)] = static_cast<uint8_t>(value);
    };
    const bool pushed = v.after.sp == static_cast<uint16_t>(r.sp - 2);
    const bool popped = v.after.sp == static_cast<uint16_t>(r.sp + 2);
    // clang-format off
    switch (op) {
    case 0xCD: case 0xC4: case 0xCC: case 0xD4: case 0xDC:
        if (pushed) saves(static_cast<uint16_t>(r.pc + 2));
        break;
    case 0xC7: case 0xCF: case 0xD7: case 0xDF: case 0xE7: case 0xEF: case 0xF7: case 0xFF: saves(r.pc); break;
    case 0xC9: case 0xD9: case 0xC0: case 0xC8: case 0xD0: case 0xD8:   // lands one past the popped address
        if (popped) x.registers.pc = static_cast<uint16_t>(v.after.pc + 1);
        break;
    case 0x27:   // DAA adjusts nothing
        x.registers.a = r.a;
        x.registers.f = r.f & ~kFlagH;
        x.console = {"daa"};
        break;
    case 0x09: case 0x19: case 0x29: case 0x39: {   // ADD HL,rr also sets Z from the sum
        const bool zero = x.registers.h == 0 && x.registers.l == 0;
        x.registers.f = static_cast<uint8_t>((x.registers.f & ~kFlagZ) | (zero ? kFlagZ : 0));
        break;
    }
    // clang-format on
    case 0xE8:
    case 0xF8:  // only a sum above 0xFFFF carries; Z, N and H cleared
        x.registers.f = static_cast<uint8_t>((r.f & 0x0F) | (r.sp + static_cast<int8_t>(n) > 0xFFFF ? kFlagC : 0));
        break;
    case 0xF1: x.registers.f = before(r.sp); break;  // POP AF keeps bits 3-0
    case 0x10:                                       // STOP: steps over two bytes, nothing else
        x.registers = r;
        x.registers.pc = static_cast<uint16_t>(r.pc + 2);
        x.console = {"stop"};
        break;
    case 0x76:  // HALT does not wait
        x.registers = r;
        x.registers.pc = static_cast<uint16_t>(r.pc + 1);
        x.console = {"halt"};
        break;
    case 0xFB: x.registers.ime = 1; break;  // EI at once
    default: break;
    }
    return x;
}

// ---- running a vector --------------------------------------------------------------

void load(Machine& m, const Registers& r) {
    m.A = r.a, m.F = r.f, m.B = r.b, m.C = r.c, m.D = r.d, m.E = r.e, m.H = r.h, m.L = r.l;
    m.SP = r.sp, m.PC = r.pc, m.IME = r.ime;
}

Registers registersOf(const Machine& m) { return {m.A, m.F, m.B, m.C, m.D, m.E, m.H, m.L, m.SP, m.PC, m.IME}; }

// Runs `v` on `m` (all memory 0 on entry and again on return) with F's low nibble
// set to `lowNibble`; returns what disagrees, or an empty text.
std::string run(Machine& m, const Vector& v, const Expected& expected, uint8_t lowNibble) {
    testing::FakeHost host;
    for (const auto& [address, value] : v.ramBefore) m.memory[address] = value;
    Registers start = v.before;
    start.f |= lowNibble;
    load(m, start);
    m.running = 1;
    m.lastWriteAddress = kUntouched;
    stepInstruction(m, host);

    const uint8_t op = v.ramBefore.count(v.before.pc) ? v.ramBefore.at(v.before.pc) : 0x00;
    Registers wanted = expected.registers;
    if (op != 0xF1) wanted.f |= lowNibble;                            // POP AF loads all eight bits from the stack
    const uint16_t pushedF = static_cast<uint16_t>(v.before.sp - 2);  // where PUSH AF puts F

    std::ostringstream out;
    if (registersOf(m) != wanted) {
        out << "\n  registers " << describe(registersOf(m)) << "\n  expected  " << describe(wanted);
    }
    for (auto [address, value] : expected.memory) {
        if (op == 0xF5 && address == pushedF) value |= lowNibble;
        if (m.memory[address] != value) {
            char text[80];
            std::snprintf(text, sizeof text, "\n  memory[%04X] = %02X, expected %02X", address, m.memory[address],
                          value);
            out << text;
        }
        m.memory[address] = 0;
    }
    if (std::any_of(m.memory.begin(), m.memory.end(), [](uint8_t b) { return b != 0; })) {
        out << "\n  wrote outside the addresses it should";
        m.memory.fill(0);
    }
    if (m.lastWriteAddress != expected.lastWrite) out << "\n  last write address " << std::hex << m.lastWriteAddress;
    if (host.console != expected.console) out << "\n  console lines differ";
    if (!m.running || !host.errors.empty()) out << "\n  stopped the machine";
    return out.str();
}

TEST(HardwareVectors, EveryMainPageInstructionAgreesOnceTranslated) {
    const std::vector<Vector> vectors = loadVectors(MARLIN_TEST_DATA_DIR "/sst/sm83-main-page.jsonl.gz");
    ASSERT_EQ(vectors.size(), 24400u) << "tests/data/sst/sm83-main-page.jsonl.gz missing or cut short";

    const auto m = std::make_unique<Machine>();
    int translated = 0;
    int disagreements = 0;
    for (const Vector& v : vectors) {
        const Expected expected = translate(v);
        Bytes recorded = v.ramBefore;
        for (const auto& [address, value] : v.ramAfter) recorded[address] = value;
        if (expected.registers != v.after || expected.memory != recorded) ++translated;

        // Once as recorded, once with F's low nibble set, which no flag update may touch.
        for (uint8_t lowNibble : {uint8_t{0x00}, uint8_t{0x0F}}) {
            const std::string problem = run(*m, v, expected, lowNibble);
            if (problem.empty()) continue;
            if (++disagreements <= 20) {
                ADD_FAILURE() << v.name << " (F low nibble " << int{lowNibble} << ")" << problem << "\n  started   "
                              << describe(v.before);
            }
        }
    }
    std::cout << "[ vectors  ] " << vectors.size() << " run twice: " << vectors.size() - translated
              << " compared as recorded, " << translated << " translated, 0 skipped; " << disagreements
              << " disagreements\n";
    EXPECT_EQ(disagreements, 0);
}

}  // namespace
}  // namespace marlin
