/*
 * Plays the display, clock, timers and input of the show in memory. Pictures land in bottom-up
 * surfaces, and CopyToWindow turns them over into the top-down window array. Time is the number
 * nowMs_, which sleeping and scripted rests move on, and PumpMessages hands over the events and
 * clock timers that are due. Transfers, copies and pixel hand-outs look a surface up through Find,
 * so top-down memory handed out earlier is taken over first.
 */
#include "platform/headless/headless_host.h"

#include <algorithm>
#include <cstring>

namespace tavrin {

HeadlessHost::HeadlessHost(int32_t width, int32_t height)
    : window(static_cast<size_t>(width) * static_cast<size_t>(height), 0), width_(width), height_(height) {}

SurfaceResult HeadlessHost::CreateSurface(const DibImage& image) {
  // Logged before the checks, so a refused request shows in the log too.
  log.push_back("CreateSurface " + std::to_string(image.Width) + "x" + std::to_string(image.Height));
  if (failSurfaces_ || image.Width <= 0 || image.Height <= 0) return {};
  const SurfaceId id = nextId_++;
  Surface& s = surfaces_[id];
  s.width = image.Width;
  s.height = image.Height;
  s.pixels.assign(static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height), 0);
  SurfaceResult r{id, false};
  // An image without Bits still gets its zeroed surface, with transferred left false.
  if (!image.Bits.empty()) r.transferred = TransferLines(id, image.InfoHeader, image.Bits.data(), image.Height) > 0;
  return r;
}

void HeadlessHost::DeleteSurface(SurfaceId id) {
  log.push_back("DeleteSurface");
  surfaces_.erase(id);
}

HeadlessHost::Surface* HeadlessHost::Find(SurfaceId id) {
  auto it = surfaces_.find(id);
  if (it == surfaces_.end()) return nullptr;
  Surface& s = it->second;
  if (s.topDownPending) {
    // Cleared first, so each hand-out is taken over once. With h = 3, stored row 0 comes from
    // top-down row 2.
    s.topDownPending = false;
    const auto w = static_cast<size_t>(s.width), h = static_cast<size_t>(s.height);
    for (size_t r = 0; r < h; ++r) std::copy_n(&s.topDown[(h - 1 - r) * w], w, &s.pixels[r * w]);
  }
  return &s;
}

int32_t HeadlessHost::TransferLines(SurfaceId id, const BitmapInfoHeader& header, const void* bits, int32_t lines) {
  Surface* found = Find(id);
  if (found == nullptr || bits == nullptr || lines <= 0) return 0;
  Surface& s = *found;
  const int32_t srcW = header.biWidth, srcH = header.biHeight;
  const auto* src = static_cast<const uint8_t*>(bits);
  // Bottom-up source: stored row r is image line srcH - 1 - r; lines 0..lines-1 of storage go
  // to the bottom `lines` lines of an image of srcH lines, as SetDIBits with start line 0 does.
  const int32_t n = std::min(lines, srcH);
  // The narrower width wins, and a negative one becomes 0 before the cast to size_t.
  const size_t columns = static_cast<size_t>(std::max(0, std::min(srcW, s.width)));
  for (int32_t r = 0; r < n; ++r) {
    const int32_t line = srcH - 1 - r;
    if (line < 0 || line >= s.height) continue;
    std::memcpy(&s.pixels[static_cast<size_t>(s.height - 1 - line) * s.width], src + static_cast<size_t>(r) * srcW * 4,
                columns * 4);
  }
  return n;
}

void* HeadlessHost::SurfacePixels(SurfaceId id) {
  // Find runs before the switch is tested, so pending top-down memory is taken over even when null
  // is returned.
  Surface* s = Find(id);
  if (!directSurfaces_ || s == nullptr) return nullptr;
  ++surfacePixelCalls;
  return s->pixels.data();
}

SurfaceMemory HeadlessHost::PixelsToOverwrite(SurfaceId id) {
  if (!topDownSurfaces_) return {SurfacePixels(id), false};
  Surface* s = Find(id);
  if (!directSurfaces_ || s == nullptr) return {};
  ++overwriteCalls;
  s->topDown.assign(s->pixels.size(), 0xDEADBEEFu);  // what was there is not for the caller
  // From here the next Find replaces the whole surface, so the caller must have written every
  // pixel by then or the filler shows.
  s->topDownPending = true;
  return {s->topDown.data(), true};
}

void HeadlessHost::CopyToWindow(SurfaceId id, int32_t x, int32_t y, int32_t width, int32_t height) {
  ++framesCopied;
  log.push_back("CopyToWindow " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" +
                std::to_string(height));
  // Comes after the count above, so an event with atCopy 1 is heard during the first copy.
  HearDuePower();
  const Surface* found = Find(id);
  if (found == nullptr) return;
  const Surface& s = *found;
  // The columns of the surface that land inside the window.
  const int32_t fromDx = std::max(0, -x);
  // With x = -10, a window 80 wide and 100 columns asked for, dx runs from 10 to 89 and fills
  // window columns 0 to 79.
  const int32_t toDx = std::min({width, s.width, width_ - x});
  for (int32_t dy = 0; dy < height && dy < s.height; ++dy) {
    const int32_t wy = y + dy;
    if (wy < 0 || wy >= height_) continue;
    const uint32_t* from = &s.pixels[static_cast<size_t>(s.height - 1 - dy) * s.width];
    uint32_t* to = &window[static_cast<size_t>(wy) * width_];
    // The window keeps blue, green and red; the fourth byte of a surface's pixel is not shown.
    for (int32_t dx = fromDx; dx < toDx; ++dx) to[x + dx] = from[dx] & 0x00FFFFFFu;
  }
}

void HeadlessHost::CopyWithinWindow(int32_t x, int32_t y, int32_t width, int32_t height, int32_t toX, int32_t toY) {
  ++blockMoves;
  // Only pixels of the window are copied: the source is clipped to it, the target follows and is
  // clipped in turn. Through a temporary, so overlapping blocks behave like a block transfer.
  const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  // The sums are made in 64 bits so that x + width cannot overflow.
  const int64_t x1 = std::min<int64_t>(int64_t{x} + width, width_), y1 = std::min<int64_t>(int64_t{y} + height, height_);
  if (x1 <= x0 || y1 <= y0) return;
  const auto w = static_cast<size_t>(x1 - x0), h = static_cast<size_t>(y1 - y0);
  block_.resize(w * h);
  for (size_t dy = 0; dy < h; ++dy) {
    const uint32_t* row = &window[static_cast<size_t>(y0 + static_cast<int64_t>(dy)) * width_ + static_cast<size_t>(x0)];
    std::copy_n(row, w, &block_[dy * w]);
  }
  // The shift uses the unclipped origin: x = -5 and toX = 10 give 15, so source column 0 lands at
  // 15.
  const int64_t shiftX = int64_t{toX} - x, shiftY = int64_t{toY} - y;
  for (size_t dy = 0; dy < h; ++dy) {
    const int64_t ty = y0 + static_cast<int64_t>(dy) + shiftY;
    if (ty < 0 || ty >= height_) continue;
    for (size_t dx = 0; dx < w; ++dx) {
      const int64_t tx = x0 + static_cast<int64_t>(dx) + shiftX;
      if (tx < 0 || tx >= width_) continue;
      window[static_cast<size_t>(ty) * width_ + static_cast<size_t>(tx)] = block_[dy * w + dx];
    }
  }
}

void HeadlessHost::Deliver(const ScriptedEvent& e) {
  if (events_ == nullptr) return;
  switch (e.kind) {
    case EventKind::Key: events_->OnKeyDown(e.code); break;
    case EventKind::Mouse: events_->OnMouseDown(e.code); break;
    case EventKind::Timer: events_->OnTimer(e.code); break;
    case EventKind::Close: events_->OnClose(); break;
  }
}

void HeadlessHost::PumpMessages() {
  HearDuePower();
  // Counted before delivery, so a handler that pumps again gets the next index.
  const long index = pumps++;
  while (!script_.empty() && script_.front().pumpIndex <= index) {
    // Copied and removed before delivery, because a handler may pump again or change the queue.
    const ScriptedEvent e = script_.front();
    script_.pop_front();
    Deliver(e);
  }
  if (timersOnClock_) {
    for (auto& [id, enabled] : timers_) {
      if (!enabled) continue;
      const double interval = id == kTimerMp3Watch ? 1000.0 : 200.0;
      double& due = timerDue_[id];
      if (nowMs_ >= due) {
        // Set before the call, so a nested pump does not fire it again. It counts from now: a 200
        // ms timer due at 200 but first pumped at 1000 fires once and is next due at 1200.
        due = nowMs_ + interval;
        if (events_ != nullptr) events_->OnTimer(id);
      }
    }
  }
}

bool HeadlessHost::InputPending() {
  for (const ScriptedEvent& e : script_) {
    // pumps is already the index of the next pump. The search ends at the first later event, so
    // the script must be in pump order.
    if (e.pumpIndex > pumps) break;
    if (e.kind != EventKind::Timer) return true;
  }
  return false;
}

void HeadlessHost::ShowMessage(const std::string& text, MessageIcon icon) {
  messages.push_back(text);
  log.push_back(std::string("ShowMessage ") + (icon == MessageIcon::Exclamation ? "!" : "-") + " " + text);
}

void HeadlessHost::SleepUntilMs(double when) {
  if (when > nowMs_) nowMs_ = when;
}

void HeadlessHost::HearDuePower() {
  // Once resting, the rest goes on until the show waits it out (WaitWhileResting hears the rest).
  while (!power_.empty() && power_.front().atCopy <= framesCopied && !rest_.Resting()) {
    rest_.Apply(power_.front().event);
    power_.pop_front();
  }
}

bool HeadlessHost::Resting() {
  HearDuePower();
  return rest_.Resting();
}

bool HeadlessHost::PowerSaving() {
  HearDuePower();
  return rest_.PowerSaving();
}

void HeadlessHost::WaitWhileResting() {
  if (!Resting()) return;
  ++rests;
  log.push_back("Rest");
  while (rest_.Resting()) {
    if (power_.empty()) {
      log.push_back("Rest without end");
      // Throws, so front() below is not reached with an empty queue.
      EndProgram();
    }
    const ScriptedPowerEvent e = power_.front();
    power_.pop_front();
    if (e.waitMs > 0) nowMs_ += e.waitMs;
    rest_.Apply(e.event);
    // The pump also hears due power events once the rest has ended; if one starts a new rest, this
    // loop goes on with it.
    PumpMessages();
  }
  log.push_back("Resume");
}

void HeadlessHost::RunComputation(const std::function<void(const std::atomic<bool>& cancel)>& work) {
  const std::atomic<bool> never{false};
  work(never);
}

void HeadlessHost::SetTimerEnabled(int timerId, bool enabled) {
  timers_[timerId] = enabled;
  // Enabling a timer that is already on starts its interval afresh.
  if (enabled) timerDue_[timerId] = nowMs_ + (timerId == kTimerMp3Watch ? 1000.0 : 200.0);
  log.push_back("Timer" + std::to_string(timerId) + (enabled ? " on" : " off"));
}

bool HeadlessHost::TimerEnabled(int timerId) {
  auto it = timers_.find(timerId);
  return it != timers_.end() && it->second;
}

void HeadlessHost::EndProgram() {
  log.push_back("EndProgram");
  // ProgramEnded does not derive from std::exception, so handlers for that type let it through to
  // EndsProgram.
  throw ProgramEnded{};
}

}  // namespace tavrin
