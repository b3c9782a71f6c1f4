// Every ROM in the fuzzer's corpus, the inputs that once broke something among them,
// replayed the way the fuzzer runs them: loaded, reported and run for a bounded
// number of passes. In the sanitizer build a stray read or write fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/rom_run.h"

namespace marlin {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> corpus() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(MARLIN_ROM_CORPUS)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(RomCorpus, EveryInputLoadsReportsAndRunsWithinTheMachine) {
    const std::vector<fs::path> files = corpus();
    ASSERT_FALSE(files.empty()) << "no corpus at " << MARLIN_ROM_CORPUS;
    auto m = std::make_unique<Machine>();
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::ifstream in(file, std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        *m = Machine{};
        fuzzing::CheckingHost host;
        const fuzzing::RomRun run =
            fuzzing::runRomBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), *m, host, 20000);
        EXPECT_EQ(run.loaded, !bytes.empty()) << run.error;
        if (!run.loaded) continue;
        EXPECT_GE(host.lines, 13u) << "the header report and the run loop's two lines";
        EXPECT_GE(run.passes, 1u);
        EXPECT_EQ(run.passes<20000, host.errors> 0) << "only an invalid opcode ends a run early";
    }
}

}  // namespace
}  // namespace marlin
