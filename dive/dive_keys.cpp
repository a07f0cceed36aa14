/*
 * A worker thread makes keys in index order up to the highest one requested and parks them in a
 * map, under one mutex, until Take hands them over.
 */
#include "dive/dive_keys.h"

#include <utility>

namespace tavrin {

BackgroundDiveKeys::BackgroundDiveKeys(Maker make) : make_(std::move(make)), worker_([this] { Work(); }) {}

BackgroundDiveKeys::~BackgroundDiveKeys() { Stop(); }

void BackgroundDiveKeys::Stop() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, or the worker could test its condition, miss the notify and sleep on,
    // hanging the join.
    cancel_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void BackgroundDiveKeys::Request(int32_t index) {
  {
    std::lock_guard lock(mutex_);
    if (index > requestedThrough_) requestedThrough_ = index;
  }
  wake_.notify_all();
}

std::shared_ptr<const DiveKey> BackgroundDiveKeys::Take(int32_t index) {
  std::lock_guard lock(mutex_);
  const auto found = made_.find(index);
  if (found == made_.end()) return nullptr;
  auto key = std::move(found->second);
  made_.erase(found);
  return key;
}

bool BackgroundDiveKeys::Failed() {
  std::lock_guard lock(mutex_);
  return failed_;
}

void BackgroundDiveKeys::Work() {
  for (;;) {
    int32_t index = 0;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return cancel_ || (!failed_ && nextToMake_ <= requestedThrough_); });
      if (cancel_) return;
      index = nextToMake_++;
    }
    try {
      // Made without the lock held, so Request and Take need not wait for a key in the making.
      auto key = std::make_shared<const DiveKey>(make_(index, cancel_));
      std::lock_guard lock(mutex_);
      // A make cut short by cancel may return an unfinished key, so it is dropped.
      if (cancel_) return;
      made_[index] = std::move(key);
    } catch (...) {
      // A key that cannot be made (no memory for its grid, say) ends the dive at that depth.
      std::lock_guard lock(mutex_);
      failed_ = true;
    }
  }
}

}  // namespace tavrin
