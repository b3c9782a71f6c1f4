#include "sliced_run.h"

#include <algorithm>
#include <chrono>

namespace marlin::python {
namespace {

using Clock = std::chrono::steady_clock;

// A slice lasts about this long, whatever the speed: fast enough for Ctrl+C to feel
// immediate, long enough that starting slices costs nothing measurable.
constexpr auto kSliceTime = std::chrono::milliseconds(20);
// The first slice is short, for a paced run takes about 4 ms per 4,000 passes; the
// following ones grow or shrink towards kSliceTime.
constexpr uint64_t kFirstSlicePasses = 16384;
constexpr uint64_t kMinSlicePasses = 1024;
constexpr uint64_t kMaxSlicePasses = uint64_t{1} << 28;

uint64_t nextSlice(uint64_t passes, Clock::duration took) {
    const auto nanoseconds = std::max<int64_t>(std::chrono::nanoseconds(took).count(), 1);
    const double scale = std::min(8.0, static_cast<double>(std::chrono::nanoseconds(kSliceTime).count()) / nanoseconds);
    return std::clamp(static_cast<uint64_t>(static_cast<double>(passes) * scale), kMinSlicePasses, kMaxSlicePasses);
}

}  // namespace

RunResult runInSlices(Session& session, const RunOptions& options, const std::function<bool()>& goOn) {
    RunResult total;
    uint64_t slice = kFirstSlicePasses;
    for (;;) {
        RunOptions part = options;
        const bool lastSlice = options.passLimit && options.passLimit - total.passes <= slice;
        part.passLimit = lastSlice ? options.passLimit - total.passes : slice;
        if (options.frameLimit) part.frameLimit = options.frameLimit - total.frames;

        const Clock::time_point start = Clock::now();
        const RunResult result = session.run(part);
        total.passes += result.passes;
        total.frames += result.frames;
        total.reason = result.reason;
        if (result.reason != StopReason::PassLimit || lastSlice) return total;
        if (options.frameLimit && total.frames >= options.frameLimit) {
            total.reason = StopReason::FrameLimit;  // the slice's last pass drew the last picture
            return total;
        }

        if (!goOn()) {
            total.reason = StopReason::Interrupted;
            return total;
        }
        slice = nextSlice(slice, Clock::now() - start);
    }
}

}  // namespace marlin::python
