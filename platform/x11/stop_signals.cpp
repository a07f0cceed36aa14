/*
 * Turns SIGTERM and SIGINT into a flag to poll and a pipe end to wait on, both set by one handler.
 */
#include "platform/x11/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace tavrin::x11 {

namespace {

volatile std::sig_atomic_t g_stopArrived = 0;
int g_wakeRead = -1;
int g_wakeWrite = -1;

extern "C" void OnStopSignal(int) {
  // write() may change errno, and the interrupted code may be about to read its own.
  const int saved = errno;
  g_stopArrived = 1;
  const char byte = 1;
  // The pipe is non-blocking: once full, it is readable anyway.
  [[maybe_unused]] const ssize_t n = write(g_wakeWrite, &byte, 1);
  errno = saved;
}

}  // namespace

bool InstallStopSignals() {
  if (g_wakeRead >= 0) return true;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  // Both ends are stored before the handlers go in: a signal may arrive at once, and the handler
  // writes to g_wakeWrite.
  g_wakeRead = fds[0];
  g_wakeWrite = fds[1];
  struct sigaction action {};
  action.sa_handler = &OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  return true;
}

bool StopSignalArrived() { return g_stopArrived != 0; }

int StopSignalFd() { return g_wakeRead; }

}  // namespace tavrin::x11
