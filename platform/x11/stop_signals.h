#pragma once
// SIGTERM and SIGINT end the hack: the screen-saver daemon sends SIGTERM when the user comes
// back, a terminal sends SIGINT. The handler only notes the signal and wakes whoever waits on
// StopSignalFd(); the show's host ends the program at its next look, within a few milliseconds,
// whatever it is doing.
namespace tavrin::x11 {

// Installs the handlers (once; later calls do nothing). False when the wake-up pipe cannot be made.
bool InstallStopSignals();

// True once SIGTERM or SIGINT has arrived.
bool StopSignalArrived();

// Readable once a stop signal has arrived (never drained); -1 before InstallStopSignals.
int StopSignalFd();

}  // namespace tavrin::x11
