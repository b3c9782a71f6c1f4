// A long run cut into slices of a few hundredths of a second, so that the caller
// can look for Ctrl+C and for interruptions between two of them. Each slice ends
// at a pass limit, where the session carries on exactly, so a run in slices ends
// where the same run in one piece does.
#pragma once

#include <functional>

#include "cart/session.h"

namespace marlin::python {

// Runs `session` until a limit of `options` is reached or the machine stops, as one
// Session::run would; between two slices asks `goOn`, and returns Interrupted (with
// the machine ready to carry on) as soon as it says no. The result counts all slices.
RunResult runInSlices(Session& session, const RunOptions& options, const std::function<bool()>& goOn);

}  // namespace marlin::python
