#pragma once
// Work over the lines of a band, shared among threads. Each line is independent of the others, so
// the threads take lines one at a time in ascending order; errors come back as the serial loop
// would have raised them.
#include <atomic>
#include <cstdint>
#include <functional>

namespace tavrin {

// Calls work(line) for every line of firstLine..lastLine (both included; none when firstLine >
// lastLine) on up to `threads` threads, the calling thread being one of them (threads is taken
// into 1..64, and no more than one per line; a thread that cannot be started leaves its share to
// the others). Lines are handed out in ascending order.
//
// Errors: when work throws for a line, no line after it is started; every line before it is
// finished; the error of the earliest failing line is then rethrown on the calling thread. So the
// error and the lines done before it are those of the plain loop over the lines (later lines may
// have been done too).
// Cancel: `cancel` is looked at before every line; once it is true no line starts, and the call
// returns normally when the lines in hand are done.
void ForEachLine(int32_t firstLine, int32_t lastLine, int threads, const std::atomic<bool>& cancel,
                 const std::function<void(int32_t line)>& work);

}  // namespace tavrin
