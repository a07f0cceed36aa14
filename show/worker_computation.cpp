#include "show/worker_computation.h"

#include <system_error>
#include <utility>

namespace tavrin {

void WorkerComputation::Run(const std::function<void(const std::atomic<bool>& cancel)>& work) {
  if (computing_ || !wait_.CanWait()) {
    work(cancel_);  // rather than nest workers
    return;
  }
  cancel_ = false;
  error_ = nullptr;
  wait_.ResetDone();
  try {
    wait_.StartWorker([&] {
      worker_ = std::thread([this, &work] {
        try {
          work(cancel_);
        } catch (...) {
          error_ = std::current_exception();
        }
        wait_.SignalDone();
      });
    });
  } catch (const std::system_error&) {
    work(cancel_);  // no thread to be had: compute here, the window waits meanwhile
    return;
  }
  computing_ = true;
  // A handler may cancel and join the worker from inside the wait, and then end the program.
  while (computing_ && !wait_.WaitForDoneOrEvents()) {
  }
  if (!computing_) return;  // cancelled (and joined) from inside a handler
  worker_.join();
  computing_ = false;
  wait_.ResetDone();
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void WorkerComputation::Cancel() {
  if (!computing_) return;
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
  computing_ = false;
  error_ = nullptr;
  wait_.ResetDone();
}

}  // namespace tavrin
