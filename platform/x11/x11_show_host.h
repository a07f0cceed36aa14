#pragma once
// The show's host on X: the window's picture is kept in our memory (the "frame"), every drawing
// call changes the frame and sends the changed part to the window, with MIT-SHM (XShmPutImage)
// when the server offers it and plain XPutImage otherwise. An Expose repaints from the frame, so
// nothing is ever computed twice. Heavy computations run on a worker thread while this thread
// keeps answering X events and stop signals (WorkerComputation, with this host's wait).
//
// Surfaces are images of the same kind. A surface copied onto the whole window (a cycling frame)
// goes to the server straight from the surface, and the frame only notes that the surface holds
// its picture; the pixels move into the frame when something else needs them, and when the
// surface is about to be overwritten whole or deleted, the two simply trade their memory. Where
// the window stores the show's pixels as they are (TakesShowPixels: 32 bits, blue lowest, no
// alpha), a cycling frame is looked up straight into the surface's shared image
// (PixelsToOverwrite) and costs the lookup and one XShmPutImage; otherwise one conversion pass
// into the surface as well.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/x11/hack_show.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/xlib.h"
#include "display/monitor_layout.h"
#include "show/worker_computation.h"

namespace tavrin::x11 {

class X11ShowHost : public HackHost, private WorkerWait {
 public:
  // `allowSharedMemory` false keeps to XPutImage even where MIT-SHM is offered.
  X11ShowHost(const DrawTarget& target, bool allowSharedMemory);
  ~X11ShowHost() override;
  X11ShowHost(const X11ShowHost&) = delete;
  X11ShowHost& operator=(const X11ShowHost&) = delete;

  // Where q and Esc go (own window only).
  void SetEvents(ShowEvents* events) { events_ = events; }
  // What ends the show: the window closed or destroyed, SIGTERM or SIGINT. Without it the program
  // just ends.
  void SetUnloadHandler(std::function<void()> unload) { unload_ = std::move(unload); }
  // Called from a pump when the window's size has changed (the frame already has the new size).
  // It may throw to end the step that pumped.
  void SetResizeHandler(std::function<void(int32_t, int32_t)> resized) { resized_ = std::move(resized); }

  bool UsesSharedMemory() const { return frame_.shared; }

  // The display's beat: what the melt moves reaches the window at most this often.
  virtual double FrameIntervalMs() { return 1000.0 / 60.0; }

  // --- ShowSurface ---
  int32_t ScreenWidth() override { return frame_.width; }
  int32_t ScreenHeight() override { return frame_.height; }
  SurfaceResult CreateSurface(const DibImage& image) override;
  void DeleteSurface(SurfaceId id) override;
  int32_t TransferLines(SurfaceId id, const BitmapInfoHeader& header, const void* bits, int32_t lines) override;
  SurfaceMemory PixelsToOverwrite(SurfaceId id) override;
  void CopyToWindow(SurfaceId id, int32_t x, int32_t y, int32_t width, int32_t height) override;
  void CopyWithinWindow(int32_t x, int32_t y, int32_t width, int32_t height, int32_t toX, int32_t toY) override;

  // --- ShowEventLoop ---
  void PumpMessages() override;
  // Written once per text to standard error; the show goes on at once.
  void ShowMessage(const std::string& text, MessageIcon icon) override;
  bool InputPending() override;
  void ShowSaverWindow() override;
  void RunComputation(const std::function<void(const std::atomic<bool>& cancel)>& work) override {
    computation_.Run(work);
  }
  void CancelComputation() override { computation_.Cancel(); }
  [[noreturn]] void EndProgram() override;

  // --- ShowClock (no rest: nothing tells the hack) ---
  double NowMs() override;
  void SleepUntilMs(double when) override;
  float SecondsSinceMidnight() override;

  // --- ShowTimers ---
  void SetTimerEnabled(int timerId, bool enabled) override;
  bool TimerEnabled(int timerId) override;

  // --- HackHost ---
  void WaitAndPump() override;
  void AbandonComputation() override { computation_.Abandon(); }

 private:
  // An image in our memory in the window's own pixel layout, top-down: the frame, or a surface.
  struct Image {
    Image() = default;
    Image(Image&&) = default;
    Image& operator=(Image&&) = default;
    Image(const Image&) = delete;  // the XImage points into `heap`: one owner only
    Image& operator=(const Image&) = delete;
    XImage* image = nullptr;
    // Held apart: the XImage keeps a pointer to it, and the Image itself moves.
    std::unique_ptr<XShmSegmentInfo> segment;
    bool shared = false;
    std::vector<uint8_t> heap;  // the pixels when not shared
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* Row(int32_t y) const {
      return reinterpret_cast<uint8_t*>(image->data) + static_cast<size_t>(y) * static_cast<size_t>(image->bytes_per_line);
    }
    // Same size and storage: the two can trade their memory.
    bool Matches(const Image& other) const {
      return image != nullptr && other.image != nullptr && width == other.width && height == other.height &&
             shared == other.shared && image->bytes_per_line == other.image->bytes_per_line;
    }
  };

  // An image of the given size, black, shared with the server when it can be. No image (null)
  // when Xlib cannot make one; throws std::bad_alloc when memory runs out.
  Image MakeImage(int32_t width, int32_t height);
  void ReleaseImage(Image& image);
  void ResizeFrame(int32_t width, int32_t height);
  // Sends part of an image to the window at the same place.
  void Put(const Image& from, int32_t x, int32_t y, int32_t width, int32_t height);
  // The frame's pixels, should a surface still hold them, are copied into it.
  void TakeFramePixels();

  // Sends the changed part of the frame to the window now / when a frame interval has passed.
  void FlushNow();
  void FlushIfDue(double now);
  void DispatchPending();
  void HandleEvent(XEvent& event);
  void Unload();

  // --- WorkerWait: the worker's "done" is a byte in a pipe, polled beside the connection ---
  bool CanWait() override { return doneRead_ >= 0; }
  void ResetDone() override;
  void SignalDone() override;
  bool WaitForDoneOrEvents() override;
  void StartWorker(const std::function<void()>& start) override;

  Display* display_;
  Window window_;
  Visual* visual_;
  int depth_;
  PixelLayout layout_;
  int bytesPerPixel_;
  bool ownWindow_;
  Atom deleteWindow_;
  Atom protocols_;
  GC gc_ = nullptr;
  bool sharedMemoryOffered_ = false;

  Image frame_;
  SurfaceId frameHeldBy_ = 0;  // the surface that holds the frame's picture (0: the frame does)
  PixelRect dirty_;
  PixelRect exposed_;
  double lastFlushMs_ = -1e300;
  double lastPumpMs_ = -1e300;
  static constexpr double kMinPumpGapMs = 1.0;

  std::map<SurfaceId, Image> surfaces_;
  SurfaceId nextId_ = 1;
  std::map<int, bool> timers_;
  std::set<std::string> messagesShown_;

  ShowEvents* events_ = nullptr;
  std::function<void()> unload_;
  std::function<void(int32_t, int32_t)> resized_;
  bool unloading_ = false;

  // The running computation, if any.
  int doneRead_ = -1;
  int doneWrite_ = -1;
  WorkerComputation computation_{*this};
};

}  // namespace tavrin::x11
