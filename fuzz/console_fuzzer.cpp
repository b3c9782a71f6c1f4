// Whatever is typed into the console, it keeps its log, writes log.txt only as
// asked and survives a log.txt that cannot be written. Runs on the offscreen
// platform, in a directory of its own so that save writes there.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console_keys.h"

namespace {

marlin::fuzzing::CatchingApplication* app = nullptr;
std::string workFolder;

void removeWorkFolder() {
    ::unlink((workFolder + "/log.txt").c_str());
    ::rmdir((workFolder + "/log.txt").c_str());
    ::rmdir(workFolder.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The corpus and artifacts are named relative to where the fuzzer started, so
    // every path libFuzzer was given is resolved before the move.
    char folder[] = "/tmp/marlin-console-fuzz-XXXXXX";
    if (!::mkdtemp(folder)) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    workFolder = folder;
    std::atexit(removeWorkFolder);
    app = new marlin::fuzzing::CatchingApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // Entered per input and left again, so that libFuzzer's own files keep their relative paths.
    char previous[4096];
    if (!::getcwd(previous, sizeof previous) || ::chdir(workFolder.c_str()) != 0) std::abort();
    {
        TConsoleDlg console;
        ConsoleDlg = &console;
        marlin::fuzzing::ConsolePlayer player(console, *app);
        player.play(data, size);
        ConsoleDlg = nullptr;
    }
    if (::chdir(previous) != 0) std::abort();
    return 0;
}
