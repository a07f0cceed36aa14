#pragma once
// ShowEventLoop::RunComputation on a worker thread, for a host with a message loop (Windows, X11):
// the work runs on a thread of its own while the calling thread keeps handling the window's
// messages, an error of the work is raised again on the calling thread, and a handler may cancel
// and join the worker from inside. The platform says how to wait (WorkerWait); the rest is here.
#include <atomic>
#include <exception>
#include <functional>
#include <thread>

namespace tavrin {

// The platform's part: a "done" signal the worker gives from its thread, and a wait on the calling
// thread that wakes for that signal or for the window's events.
class WorkerWait {
 public:
  virtual ~WorkerWait() = default;
  // False when the platform cannot wait for a worker (its signal could not be made): the work
  // then runs on the calling thread.
  virtual bool CanWait() = 0;
  // Takes back a signal given before; called before a run and after it.
  virtual void ResetDone() = 0;
  // Called on the worker's thread once the work has returned.
  virtual void SignalDone() = 0;
  // Waits until the worker signals or an event arrives, and handles the pending events (a handler
  // may end the program, or cancel the computation). True when the worker has signalled, or when
  // events can no longer be waited for (the worker is then simply joined).
  virtual bool WaitForDoneOrEvents() = 0;
  // Starts the worker by calling `start`, with whatever must hold around a new thread's start
  // (the X host keeps the stop signals to its own thread). May throw what `start` throws.
  virtual void StartWorker(const std::function<void()>& start) { start(); }
};

class WorkerComputation {
 public:
  explicit WorkerComputation(WorkerWait& wait) : wait_(wait) {}
  // The host cancels first (its own destructor may not call into a half-destroyed host): this only
  // makes sure no worker outlives the object.
  ~WorkerComputation() {
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
  }
  WorkerComputation(const WorkerComputation&) = delete;
  WorkerComputation& operator=(const WorkerComputation&) = delete;

  // Runs `work` on the worker and handles events until it is done; rethrows its error. Runs it on
  // the calling thread when no thread can be had, when the platform cannot wait, or when a
  // computation already runs (not expected: nothing computes from inside a handler).
  void Run(const std::function<void(const std::atomic<bool>& cancel)>& work);
  // Tells the running work to end and waits until the worker has ended; no-op when nothing runs.
  void Cancel();
  // Tells the running work to end soon, without waiting for it; no-op when nothing runs.
  void Abandon() {
    if (computing_) cancel_ = true;
  }
  bool Computing() const { return computing_; }

 private:
  WorkerWait& wait_;
  std::thread worker_;
  std::atomic<bool> cancel_{false};
  std::exception_ptr error_;
  bool computing_ = false;
};

}  // namespace tavrin
