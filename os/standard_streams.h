// Process start-up, for both programs.
#pragma once

namespace marlin {

// Makes sure descriptors 0, 1 and 2 are open before the program opens anything else.
// A program started with one of them closed (by some launchers, cron jobs, `>&-`)
// gets it back for the first file it opens, and its console lines or messages then
// land inside that file. Each closed one is opened on /dev/null. Returns false when
// one is closed and /dev/null cannot be opened.
bool openClosedStandardStreams();

// A write that fails because its reader went away (`| head -1`) or a file grew past
// the size limit (`ulimit -f`) fails with EPIPE or EFBIG and is reported where it
// happens, instead of ending the program by a signal before anything is saved.
void ignoreWriteSignals();

}  // namespace marlin
