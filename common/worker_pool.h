#pragma once
// Helper threads kept for the life of the process, so that work split over the lines of a band
// does not pay for starting and joining threads every band (tens of microseconds each, as long as
// a narrow band's whole computation).
#include <cstdint>
#include <functional>

namespace tavrin {

// Runs `run` on the calling thread and on up to count - 1 helper threads at the same time
// (count is taken into 1..64), and returns when every started run has returned. `run` must share
// its work out itself (each call takes what is left) and must not throw: a helper that is not
// free, or cannot be started, or wakes after the calling thread has run out of work, simply does
// not run it. One caller at a time uses the kept helpers; a second caller meanwhile gets threads
// of its own for that call.
void RunOnThreads(int64_t count, const std::function<void()>& run);

}  // namespace tavrin
