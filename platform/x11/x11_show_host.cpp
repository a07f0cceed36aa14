#include "platform/x11/x11_show_host.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/x11/stop_signals.h"

namespace tavrin::x11 {

namespace {

// The Windows key codes the show knows: Esc and the letter Q.
constexpr int kKeyEscape = 27;
constexpr int kKeyQ = 'Q';

void DrainPipe(int fd) {
  char buffer[64];
  while (fd >= 0 && read(fd, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

X11ShowHost::X11ShowHost(const DrawTarget& target, bool allowSharedMemory)
    : display_(target.display),
      window_(target.window),
      visual_(target.visual),
      depth_(target.depth),
      layout_(target.layout),
      bytesPerPixel_(target.layout.BytesPerPixel()),
      ownWindow_(target.ownWindow),
      deleteWindow_(target.deleteWindow) {
  protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
  // Asked by name first: Xlib complains aloud when an extension it is asked to use is missing.
  int opcode = 0, firstEvent = 0, firstError = 0, major = 0, minor = 0;
  Bool pixmaps = False;
  sharedMemoryOffered_ = allowSharedMemory && XQueryExtension(display_, "MIT-SHM", &opcode, &firstEvent, &firstError) &&
                         XShmQueryVersion(display_, &major, &minor, &pixmaps);
  XGCValues values{};
  values.graphics_exposures = False;
  gc_ = XCreateGC(display_, window_, GCGraphicsExposures, &values);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    doneRead_ = fds[0];
    doneWrite_ = fds[1];
  }
  frame_ = MakeImage(target.width, target.height);
}

X11ShowHost::~X11ShowHost() {
  CancelComputation();
  for (auto& [id, surface] : surfaces_) ReleaseImage(surface);
  surfaces_.clear();
  ReleaseImage(frame_);
  if (gc_ != nullptr) XFreeGC(display_, gc_);
  if (doneRead_ >= 0) close(doneRead_);
  if (doneWrite_ >= 0) close(doneWrite_);
}

// ---------------------------------------------------------------------------------------------
// Images and the frame.

X11ShowHost::Image X11ShowHost::MakeImage(int32_t width, int32_t height) {
  Image f;
  if (width <= 0 || height <= 0) return f;
  f.width = width;
  f.height = height;
  if (sharedMemoryOffered_) {
    f.segment = std::make_unique<XShmSegmentInfo>();
    XShmSegmentInfo& segment = *f.segment;
    XImage* image = XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &segment,
                                    static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (image != nullptr) {
      const size_t bytes = static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(image->height);
      segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
      bool attached = false;
      if (segment.shmid >= 0) {
        void* address = shmat(segment.shmid, nullptr, 0);
        if (address != reinterpret_cast<void*>(-1)) {
          segment.shmaddr = image->data = static_cast<char*>(address);
          segment.readOnly = False;
          ErrorTrap trap(display_);
          XShmAttach(display_, &segment);
          attached = !trap.Failed();
          // Both sides have it now (or never will): marked for removal at once, so the segment goes
          // with the last detach, however the process ends.
          shmctl(segment.shmid, IPC_RMID, nullptr);
          if (!attached) shmdt(address);
        } else {
          shmctl(segment.shmid, IPC_RMID, nullptr);
        }
      }
      if (attached) {
        f.image = image;
        f.shared = true;
      } else {
        image->data = nullptr;
        XDestroyImage(image);
        f.segment.reset();
        // The server cannot reach our memory (a remote display, say): plain images from now on.
        sharedMemoryOffered_ = false;
      }
    }
  }
  if (f.image == nullptr) {
    XImage* image = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (image == nullptr) return Image{};
    try {
      f.heap.assign(static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(height), 0);
    } catch (...) {
      XDestroyImage(image);
      throw;
    }
    image->data = reinterpret_cast<char*>(f.heap.data());
    f.image = image;
  }
  // Black: the backdrop before the first band.
  const std::vector<uint32_t> black(static_cast<size_t>(width), 0u);
  for (int32_t y = 0; y < height; ++y) ConvertRow(layout_, black.data(), f.Row(y), black.size());
  return f;
}

void X11ShowHost::ReleaseImage(Image& f) {
  if (f.image != nullptr) {
    if (f.shared) {
      XShmDetach(display_, f.segment.get());
      shmdt(f.segment->shmaddr);
    }
    f.image->data = nullptr;  // ours (shared segment or heap), not Xlib's to free
    XDestroyImage(f.image);
  }
  f = Image{};
}

void X11ShowHost::ResizeFrame(int32_t width, int32_t height) {
  TakeFramePixels();
  Image next;
  try {
    next = MakeImage(width, height);
  } catch (const std::bad_alloc&) {
    next = Image{};
  }
  // What was there stays where it fits, until the new scene draws over it.
  if (next.image != nullptr && frame_.image != nullptr) {
    const int32_t rows = std::min(next.height, frame_.height);
    const size_t bytes = static_cast<size_t>(std::min(next.width, frame_.width)) * static_cast<size_t>(bytesPerPixel_);
    for (int32_t y = 0; y < rows; ++y) std::memcpy(next.Row(y), frame_.Row(y), bytes);
  }
  ReleaseImage(frame_);
  frame_ = std::move(next);
  dirty_ = {};
  dirty_ = Union(dirty_, {0, 0, frame_.width, frame_.height});
}

void X11ShowHost::TakeFramePixels() {
  if (frameHeldBy_ == 0) return;
  auto it = surfaces_.find(frameHeldBy_);
  frameHeldBy_ = 0;
  if (it == surfaces_.end() || !it->second.Matches(frame_)) return;
  const size_t bytes = static_cast<size_t>(frame_.image->bytes_per_line);
  for (int32_t y = 0; y < frame_.height; ++y) std::memcpy(frame_.Row(y), it->second.Row(y), bytes);
}

void X11ShowHost::Put(const Image& from, int32_t x, int32_t y, int32_t width, int32_t height) {
  const auto w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);
  if (from.shared) {
    XShmPutImage(display_, window_, gc_, from.image, x, y, x, y, w, h, False);
  } else {
    XPutImage(display_, window_, gc_, from.image, x, y, x, y, w, h);
  }
  // The server has read the image before we change it again, and we never run ahead of it.
  XSync(display_, False);
  lastFlushMs_ = NowMs();
}

void X11ShowHost::FlushNow() {
  if (frame_.image == nullptr || dirty_.Empty()) {
    dirty_ = {};
    return;
  }
  TakeFramePixels();
  const PixelRect area = Intersect(dirty_, {0, 0, frame_.width, frame_.height});
  dirty_ = {};
  if (area.Empty()) return;
  Put(frame_, area.Left, area.Top, area.Width, area.Height);
}

void X11ShowHost::FlushIfDue(double now) {
  if (!dirty_.Empty() && now - lastFlushMs_ >= FrameIntervalMs()) FlushNow();
}

// ---------------------------------------------------------------------------------------------
// Surfaces and drawing.

SurfaceResult X11ShowHost::CreateSurface(const DibImage& image) {
  if (image.Width <= 0 || image.Height <= 0) return {};
  Image made;
  try {
    made = MakeImage(image.Width, image.Height);
  } catch (const std::bad_alloc&) {
    return {};
  }
  if (made.image == nullptr) return {};
  const SurfaceId id = nextId_++;
  surfaces_[id] = std::move(made);
  SurfaceResult r{id, false};
  const size_t needed = static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height) * 4u;
  if (image.Bits.size() >= needed && image.InfoHeader.biWidth == image.Width &&
      image.InfoHeader.biHeight == image.Height) {
    r.transferred = TransferLines(id, image.InfoHeader, image.Bits.data(), image.Height) > 0;
  }
  return r;
}

void X11ShowHost::DeleteSurface(SurfaceId id) {
  auto it = surfaces_.find(id);
  if (it == surfaces_.end()) return;
  // The surface holds the frame's picture: the frame takes its memory, and its own old one goes.
  if (frameHeldBy_ == id) {
    if (it->second.Matches(frame_)) {
      std::swap(frame_, it->second);
      frameHeldBy_ = 0;
    } else {
      TakeFramePixels();
    }
  }
  ReleaseImage(it->second);
  surfaces_.erase(it);
}

int32_t X11ShowHost::TransferLines(SurfaceId id, const BitmapInfoHeader& header, const void* bits, int32_t lines) {
  auto it = surfaces_.find(id);
  if (it == surfaces_.end() || bits == nullptr || lines <= 0 || header.biWidth <= 0 || header.biHeight <= 0 ||
      header.biBitCount != 32)
    return 0;
  Image& s = it->second;
  const int32_t srcW = header.biWidth, srcH = header.biHeight;
  const auto* src = static_cast<const uint8_t*>(bits);
  const size_t count = static_cast<size_t>(std::min(srcW, s.width));
  std::vector<uint32_t> aligned;
  // Bottom-up source: stored row r is line srcH - 1 - r, as SetDIBits with start line 0 places it.
  const int32_t n = std::min(lines, srcH);
  if (frameHeldBy_ == id) {
    // The surface holds the frame's picture and is about to change. Overwritten whole, it trades
    // its memory with the frame (which so gets its picture for nothing); otherwise the frame
    // takes a copy.
    const bool whole = srcW >= s.width && srcH == s.height && n >= s.height;
    if (whole && s.Matches(frame_)) {
      std::swap(frame_, s);
      frameHeldBy_ = 0;
    } else {
      TakeFramePixels();
    }
  }
  for (int32_t r = 0; r < n; ++r) {
    const int32_t line = srcH - 1 - r;
    if (line >= s.height) continue;
    const uint8_t* row = src + static_cast<size_t>(r) * static_cast<size_t>(srcW) * 4u;
    const uint32_t* values = reinterpret_cast<const uint32_t*>(row);
    if (reinterpret_cast<uintptr_t>(row) % alignof(uint32_t) != 0) {
      aligned.resize(count);
      std::memcpy(aligned.data(), row, count * 4u);
      values = aligned.data();
    }
    ConvertRow(layout_, values, s.Row(line), count);
  }
  return n;
}

SurfaceMemory X11ShowHost::PixelsToOverwrite(SurfaceId id) {
  auto it = surfaces_.find(id);
  if (it == surfaces_.end() || !TakesShowPixels(layout_)) return {};
  Image& s = it->second;
  if (s.image == nullptr || s.image->bytes_per_line != s.width * 4) return {};
  if (frameHeldBy_ == id) {
    // The surface holds the window's picture and is about to be overwritten whole: the frame
    // takes that memory and the surface the frame's (the server is done with both, Put syncs).
    if (s.Matches(frame_)) {
      std::swap(frame_, s);
      frameHeldBy_ = 0;
    } else {
      TakeFramePixels();
    }
  }
  return {s.image->data, true};
}

void X11ShowHost::CopyToWindow(SurfaceId id, int32_t x, int32_t y, int32_t width, int32_t height) {
  auto it = surfaces_.find(id);
  if (it == surfaces_.end() || frame_.image == nullptr) return;
  const Image& s = it->second;
  // The surface's (0, 0) goes to (x, y); only what lies on the window is copied.
  const int64_t w = std::min<int64_t>(width, s.width), h = std::min<int64_t>(height, s.height);
  const int64_t tx0 = std::max<int64_t>(x, 0), ty0 = std::max<int64_t>(y, 0);
  const int64_t tx1 = std::min<int64_t>(int64_t{x} + w, frame_.width), ty1 = std::min<int64_t>(int64_t{y} + h, frame_.height);
  if (tx1 <= tx0 || ty1 <= ty0) return;
  if (x == 0 && y == 0 && tx1 == frame_.width && ty1 == frame_.height && s.Matches(frame_)) {
    // The whole window from a surface of its size (a cycling frame): straight from the surface.
    // What the frame held, or had still to send, is all covered.
    frameHeldBy_ = id;
    dirty_ = {};
    Put(s, 0, 0, frame_.width, frame_.height);
    return;
  }
  TakeFramePixels();
  const size_t bpp = static_cast<size_t>(bytesPerPixel_);
  const size_t bytes = static_cast<size_t>(tx1 - tx0) * bpp;
  for (int64_t ty = ty0; ty < ty1; ++ty) {
    std::memcpy(frame_.Row(static_cast<int32_t>(ty)) + static_cast<size_t>(tx0) * bpp,
                s.Row(static_cast<int32_t>(ty - y)) + static_cast<size_t>(tx0 - x) * bpp, bytes);
  }
  dirty_ = Union(dirty_, {static_cast<int32_t>(tx0), static_cast<int32_t>(ty0), static_cast<int32_t>(tx1 - tx0),
                          static_cast<int32_t>(ty1 - ty0)});
  // A band or a cycling frame shows at once: the show has paced it already.
  FlushNow();
}

void X11ShowHost::CopyWithinWindow(int32_t x, int32_t y, int32_t width, int32_t height, int32_t toX, int32_t toY) {
  if (frame_.image == nullptr || width <= 0 || height <= 0) return;
  TakeFramePixels();
  // Only pixels of the window are copied: the source is clipped to it, the target follows and is
  // clipped in turn.
  const int64_t dx = int64_t{toX} - x, dy = int64_t{toY} - y;
  int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  int64_t x1 = std::min<int64_t>(int64_t{x} + width, frame_.width), y1 = std::min<int64_t>(int64_t{y} + height, frame_.height);
  x0 = std::max<int64_t>(x0, -dx);
  y0 = std::max<int64_t>(y0, -dy);
  x1 = std::min<int64_t>(x1, frame_.width - dx);
  y1 = std::min<int64_t>(y1, frame_.height - dy);
  if (x1 <= x0 || y1 <= y0) return;
  const size_t bpp = static_cast<size_t>(bytesPerPixel_);
  const size_t bytes = static_cast<size_t>(x1 - x0) * bpp;
  // Rows in the order that never overwrites a row before it is read.
  const auto moveRow = [&](int64_t sy) {
    std::memmove(frame_.Row(static_cast<int32_t>(sy + dy)) + static_cast<size_t>(x0 + dx) * bpp,
                 frame_.Row(static_cast<int32_t>(sy)) + static_cast<size_t>(x0) * bpp, bytes);
  };
  if (dy > 0) {
    for (int64_t sy = y1 - 1; sy >= y0; --sy) moveRow(sy);
  } else {
    for (int64_t sy = y0; sy < y1; ++sy) moveRow(sy);
  }
  dirty_ = Union(dirty_, {static_cast<int32_t>(x0 + dx), static_cast<int32_t>(y0 + dy), static_cast<int32_t>(x1 - x0),
                          static_cast<int32_t>(y1 - y0)});
  // The melt moves blocks a hundred thousand times; the window sees them at the display's beat.
  FlushIfDue(NowMs());
}

// ---------------------------------------------------------------------------------------------
// Events.

void X11ShowHost::Unload() {
  if (unloading_) return;
  unloading_ = true;
  if (unload_) unload_();
  EndProgram();
}

void X11ShowHost::HandleEvent(XEvent& event) {
  switch (event.type) {
    case Expose:
      if (event.xexpose.window != window_) break;
      exposed_ = Union(exposed_, {event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height});
      if (event.xexpose.count == 0) {
        // Repainted from the frame: nothing is computed again.
        dirty_ = Union(dirty_, exposed_);
        exposed_ = {};
        FlushNow();
      }
      break;
    case ConfigureNotify:
      if (event.xconfigure.window != window_) break;
      if (event.xconfigure.width != frame_.width || event.xconfigure.height != frame_.height) {
        ResizeFrame(event.xconfigure.width, event.xconfigure.height);
        FlushNow();
        if (resized_) resized_(event.xconfigure.width, event.xconfigure.height);
      }
      break;
    case DestroyNotify:
      if (event.xdestroywindow.window == window_) Unload();
      break;
    case ClientMessage:
      if (ownWindow_ && event.xclient.window == window_ && event.xclient.message_type == protocols_ &&
          event.xclient.format == 32 && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow_)
        Unload();
      break;
    case KeyPress:
      if (ownWindow_ && events_ != nullptr) {
        const KeySym key = XLookupKeysym(&event.xkey, 0);
        if (key == XK_q || key == XK_Q) events_->OnKeyDown(kKeyQ);
        if (key == XK_Escape) events_->OnKeyDown(kKeyEscape);
      }
      break;
    case MappingNotify:
      XRefreshKeyboardMapping(&event.xmapping);
      break;
    default:
      break;
  }
}

void X11ShowHost::DispatchPending() {
  while (XPending(display_) > 0) {
    if (StopSignalArrived()) Unload();
    XEvent event;
    XNextEvent(display_, &event);
    HandleEvent(event);
  }
}

void X11ShowHost::PumpMessages() {
  if (StopSignalArrived()) Unload();
  // The melt asks after every one of its moves; the connection is looked at once per millisecond.
  const double now = NowMs();
  if (now - lastPumpMs_ >= kMinPumpGapMs) {
    lastPumpMs_ = now;
    DispatchPending();
  }
  FlushIfDue(now);
}

bool X11ShowHost::InputPending() {
  return StopSignalArrived() || XEventsQueued(display_, QueuedAfterReading) > 0;
}

void X11ShowHost::WaitAndPump() {
  FlushNow();
  if (!StopSignalArrived() && XEventsQueued(display_, QueuedAfterFlush) == 0) {
    pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {StopSignalFd(), POLLIN, 0}};
    poll(fds, 2, -1);
  }
  lastPumpMs_ = -1e300;
  PumpMessages();
}

void X11ShowHost::ShowMessage(const std::string& text, MessageIcon /*icon*/) {
  // A message box waits for a click; here the show goes on, and the same words once are enough.
  if (!messagesShown_.insert(text).second) return;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // CR LF: one line break
    line += text[i];
  }
  std::fprintf(stderr, "%s: %s\n", kProgramName, line.c_str());
  std::fflush(stderr);
}

void X11ShowHost::ShowSaverWindow() {
  if (ownWindow_) XMapRaised(display_, window_);
  dirty_ = Union(dirty_, {0, 0, frame_.width, frame_.height});
  FlushNow();
}

// ---------------------------------------------------------------------------------------------
// Time.

double X11ShowHost::NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

void X11ShowHost::SleepUntilMs(double when) {
  if (!std::isfinite(when)) return;
  FlushIfDue(NowMs());
  // A stop signal cuts the sleep short (the next pump ends the program).
  while (!StopSignalArrived()) {
    const double left = when - NowMs();
    if (left <= 0) return;
    const double step = std::min(left, 100.0);
    timespec t{};
    t.tv_sec = static_cast<time_t>(step / 1000.0);
    t.tv_nsec = static_cast<long>((step - static_cast<double>(t.tv_sec) * 1000.0) * 1e6);
    nanosleep(&t, nullptr);
  }
}

float X11ShowHost::SecondsSinceMidnight() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  tm local{};
  localtime_r(&t.tv_sec, &local);
  return static_cast<float>(local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
                            static_cast<double>(t.tv_nsec / 1000000) / 1000.0);
}

// No music here, so nothing ever needs a tick; the show still asks after its timers' state.
void X11ShowHost::SetTimerEnabled(int timerId, bool enabled) {
  if (timerId == kTimerMp3Watch || timerId == kTimerCdWatch) timers_[timerId] = enabled;
}

bool X11ShowHost::TimerEnabled(int timerId) {
  auto it = timers_.find(timerId);
  return it != timers_.end() && it->second;
}

// ---------------------------------------------------------------------------------------------
// Computations.

void X11ShowHost::ResetDone() { DrainPipe(doneRead_); }

void X11ShowHost::SignalDone() {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(doneWrite_, &byte, 1);
}

void X11ShowHost::StartWorker(const std::function<void()>& start) {
  FlushNow();  // what is drawn shows while the band computes
  // The worker, and the threads it starts, leave the stop signals to this thread, which is the one
  // that waits for them.
  sigset_t stops, previous;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stops, &previous);
  struct Restore {
    sigset_t mask;
    ~Restore() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
  } restore{previous};
  start();
}

bool X11ShowHost::WaitForDoneOrEvents() {
  if (StopSignalArrived()) Unload();
  DispatchPending();
  if (!computation_.Computing()) return true;  // cancelled from inside a handler
  if (XEventsQueued(display_, QueuedAlready) > 0) return false;
  pollfd fds[3] = {{ConnectionNumber(display_), POLLIN, 0}, {StopSignalFd(), POLLIN, 0}, {doneRead_, POLLIN, 0}};
  const int r = poll(fds, 3, -1);
  if (r < 0 && errno != EINTR) return true;  // cannot wait for events: just wait for the worker
  return (fds[2].revents & POLLIN) != 0;
}

void X11ShowHost::EndProgram() {
  // Workers write into the grid: they stop before the process goes.
  CancelComputation();
  for (auto& [id, surface] : surfaces_) ReleaseImage(surface);
  ReleaseImage(frame_);
  XCloseDisplay(display_);  // the window of its own goes with the connection
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace tavrin::x11
