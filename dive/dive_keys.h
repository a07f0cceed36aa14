#pragma once
// Where a dive's key pictures come from: asked for in order, made ahead while frames show the
// ones already there.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "dive/dive_frames.h"

namespace tavrin {

class DiveKeySource {
 public:
  virtual ~DiveKeySource() = default;
  // Keys are asked for in order, each once, a few ahead of the one showing.
  virtual void Request(int32_t index) = 0;
  // The key when it is made (and no longer kept here); null while it is still being made.
  virtual std::shared_ptr<const DiveKey> Take(int32_t index) = 0;
  // True when a key could not be made: the dive cannot go on past it.
  virtual bool Failed() = 0;
};

// Makes the keys asked for one after another on a thread of its own, with `make`, which should
// return soon after `cancel` turns true. The destructor cancels and waits for it.
class BackgroundDiveKeys : public DiveKeySource {
 public:
  using Maker = std::function<DiveKey(int32_t index, const std::atomic<bool>& cancel)>;
  explicit BackgroundDiveKeys(Maker make);
  ~BackgroundDiveKeys() override;
  BackgroundDiveKeys(const BackgroundDiveKeys&) = delete;
  BackgroundDiveKeys& operator=(const BackgroundDiveKeys&) = delete;

  // Cancels and waits for the thread (the destructor does too): at the program's end, which
  // may come from inside the dive, so the thread is not cut short somewhere unknown.
  void Stop();

  void Request(int32_t index) override;
  std::shared_ptr<const DiveKey> Take(int32_t index) override;
  bool Failed() override;

 private:
  void Work();

  Maker make_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<bool> cancel_{false};
  int32_t requestedThrough_ = -1;
  int32_t nextToMake_ = 0;
  bool failed_ = false;
  std::map<int32_t, std::shared_ptr<const DiveKey>> made_;
  std::thread worker_;
};

}  // namespace tavrin
