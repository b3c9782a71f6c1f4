// marlin-headless run as a program from a folder of its own, one for each test, with a
// ROM in it that spins for ever (spin.gb), and one that logs for ever if asked.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "child_process.h"
#include "tiny_roms.h"

namespace marlin::testing {

constexpr char kHeadlessProgram[] = MARLIN_HEADLESS_PROGRAM;
constexpr char kRan[] = "CPU is Running...\n";

// 32 KiB of NOPs with a jump to itself at 0x0100.
inline std::string spinRom() { return romBytes(kSpin); }

class HeadlessFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "marlin-headless-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // The unprivileged runs must reach the files in here.
        using std::filesystem::perms;
        std::filesystem::permissions(
            dir_, perms::owner_all | perms::group_read | perms::group_exec | perms::others_read | perms::others_exec);
        rom_ = write("spin.gb", spinRom());
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    }
    std::string read(const std::string& file) const {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Every name in the folder, hidden ones included, so that a stray temporary file shows.
    std::vector<std::string> entries(const std::filesystem::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> entries() const { return entries(dir_); }
    // A ROM that logs "halt" on every other instruction, for ever: halt.gb here.
    std::string haltRom() const { return write("halt.gb", romBytes(kHaltLoop)); }

    // The program started with standard output into a pipe and, when `fifo` is named, a
    // reader open on that FIFO first; `reader` is the one that the output to watch goes
    // to. Neither reads anything until the test does.
    struct Piped {
        Child child;
        int out = -1;  // standard output's pipe
        int fifo = -1;
        int reader() const { return fifo >= 0 ? fifo : out; }
        void closeReaders() {
            for (int* end : {&out, &fifo}) {
                if (*end >= 0) ::close(*end);
                *end = -1;
            }
        }
    };
    Piped startPiped(const std::vector<std::string>& arguments, const std::string& fifo = {}) const {
        Piped piped;
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return piped;
        if (!fifo.empty()) piped.fifo = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ChildOptions options;
        options.out = ends[1];
        piped.child = startChild(MARLIN_HEADLESS_PROGRAM, arguments, options);
        ::close(ends[1]);
        piped.out = ends[0];
        return piped;
    }

    std::filesystem::path dir_;
    std::string rom_;
};

}  // namespace marlin::testing
