#include "platform/win32/show/win_show_host.h"

#include "platform/win32/show/cycle_presenting.h"
#include "platform/win32/show/saver_window.h"

#include <mmsystem.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tavrin::win32 {

namespace {

// How long the end of the program waits for the graphics device's thread: long enough for a
// device nearly made, short enough that a key still ends the show at once.
constexpr int kDeviceThreadWaitMs = 500;

constexpr UINT TimerIntervalMs(int timerId) { return timerId == kTimerMp3Watch ? 1000u : 200u; }

BITMAPINFO ToBitmapInfo(const BitmapInfoHeader& header) {
  static_assert(sizeof(BitmapInfoHeader) == sizeof(BITMAPINFOHEADER));
  BITMAPINFO info{};
  std::memcpy(&info.bmiHeader, &header, sizeof(BITMAPINFOHEADER));
  return info;
}

// Clips the rectangle (x, y, w, h) to 0..maxW x 0..maxH; false when nothing is left. The offsets by
// which the origin moved are returned so a paired rectangle can follow.
bool Clip(int32_t& x, int32_t& y, int32_t& w, int32_t& h, int32_t maxW, int32_t maxH, int32_t& movedX, int32_t& movedY) {
  const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{x} + w, maxW), y1 = std::min<int64_t>(int64_t{y} + h, maxH);
  if (x1 <= x0 || y1 <= y0) return false;
  movedX = static_cast<int32_t>(x0 - x);
  movedY = static_cast<int32_t>(y0 - y);
  x = static_cast<int32_t>(x0);
  y = static_cast<int32_t>(y0);
  w = static_cast<int32_t>(x1 - x0);
  h = static_cast<int32_t>(y1 - y0);
  return true;
}

}  // namespace

class WinShowHost::DrawingDc {
 public:
  explicit DrawingDc(const WinShowHost& host)
      : window_(host.ownDc_ ? nullptr : host.window_), dc_(host.ownDc_ ? host.ownDc_ : GetDC(host.window_)) {}
  DrawingDc(const DrawingDc&) = delete;
  DrawingDc& operator=(const DrawingDc&) = delete;
  ~DrawingDc() {
    if (window_ && dc_) ReleaseDC(window_, dc_);
  }
  HDC get() const { return dc_; }

 private:
  HWND window_;  // set only when the DC was borrowed
  HDC dc_;
};

WinShowHost::WinShowHost(HWND window) : window_(window) {
  if (window_ && (GetClassLongPtrA(window_, GCL_STYLE) & CS_OWNDC)) ownDc_ = GetDC(window_);
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  counterToMs_ = frequency.QuadPart > 0 ? 1000.0 / static_cast<double>(frequency.QuadPart) : 0.0;
  // Sleeps between cycling frames and melt passes must end close to their moment.
  timeBeginPeriod(1);
  workDone_.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  restWatch_ = std::make_unique<RestWatch>();
  // For long test runs: the live handle counts after every surface given back, one line each.
  char path[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableA("TAVRIN_HANDLE_LOG", path, MAX_PATH);
  if (n > 0 && n < MAX_PATH) handleLog_.assign(path, n);
}

WinShowHost::~WinShowHost() {
  CancelComputation();
  for (auto& [id, on] : timers_)
    if (on) KillTimer(window_, static_cast<UINT_PTR>(id));
  surfaces_.clear();
  if (ownDc_) ReleaseDC(window_, ownDc_);  // a no-op for a window's own DC, but the pair stays whole
  timeEndPeriod(1);
}

int32_t WinShowHost::ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int32_t WinShowHost::ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

int32_t WinShowHost::ClientWidth() {
  RECT r{};
  return GetClientRect(window_, &r) ? r.right - r.left : 0;
}

int32_t WinShowHost::ClientHeight() {
  RECT r{};
  return GetClientRect(window_, &r) ? r.bottom - r.top : 0;
}

SurfaceResult WinShowHost::CreateSurface(const DibImage& image) {
  auto s = std::make_unique<Surface>();
  s->width = image.Width;
  s->height = image.Height;
  s->dc.reset(CreateCompatibleDC(nullptr));
  if (image.Width > 0 && image.Height > 0) {
    // A DIB section in the image's own layout: frames can be written into its bits directly, and
    // a block copy from it is what reaches the window.
    BitmapInfoHeader header = image.InfoHeader;
    header.biWidth = image.Width;
    header.biHeight = image.Height;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    BITMAPINFO info = ToBitmapInfo(header);
    s->bitmap.reset(CreateDIBSection(s->dc.get(), &info, DIB_RGB_COLORS, &s->pixels, nullptr, 0));
    if (!s->bitmap) s->pixels = nullptr;
  }
  int32_t lines = 0;
  const size_t needed = static_cast<size_t>(std::max(image.Width, 0)) * static_cast<size_t>(std::max(image.Height, 0)) * 4u;
  if (s->bitmap && needed > 0 && image.Bits.size() >= needed &&
      image.InfoHeader.biWidth == image.Width && image.InfoHeader.biHeight == image.Height) {
    // The image's first content: the same layout, so a plain copy of its lines.
    std::memcpy(s->pixels, image.Bits.data(), needed);
    lines = image.Height;
  }
  if (!s->dc || !s->bitmap) return {};
  s->selection.emplace(s->dc.get(), s->bitmap.get());
  const SurfaceId id = nextId_++;
  surfaces_[id] = std::move(s);
  return {id, lines > 0};
}

void WinShowHost::DeleteSurface(SurfaceId id) {
  auto it = surfaces_.find(id);
  if (it == surfaces_.end()) return;
  const int32_t width = it->second->width, height = it->second->height;
  surfaces_.erase(it);
  if (!handleLog_.empty()) LogLiveHandles(width, height);
}

void WinShowHost::LogLiveHandles(int32_t width, int32_t height) {
  std::FILE* out = std::fopen(handleLog_.c_str(), "a");
  if (out == nullptr) return;
  const HANDLE self = GetCurrentProcess();
  char what[160];
  std::snprintf(what, sizeof what, "surface %ldx%ld deleted: surfaces=%lu system_gdi=%lu system_user=%lu",
                static_cast<long>(width), static_cast<long>(height), static_cast<unsigned long>(surfaces_.size()),
                static_cast<unsigned long>(GetGuiResources(self, GR_GDIOBJECTS)),
                static_cast<unsigned long>(GetGuiResources(self, GR_USEROBJECTS)));
  WriteLiveHandles(out, what);
  std::fclose(out);
}

WinShowHost::SurfaceView WinShowHost::ViewSurface(SurfaceId id) const {
  auto it = surfaces_.find(id);
  if (it == surfaces_.end()) return {};
  return {it->second->dc.get(), it->second->width, it->second->height};
}

int32_t WinShowHost::TransferLines(SurfaceId id, const BitmapInfoHeader& header, const void* bits, int32_t lines) {
  auto it = surfaces_.find(id);
  if (it == surfaces_.end() || bits == nullptr || lines <= 0 || header.biWidth <= 0 || header.biHeight <= 0 ||
      header.biBitCount != 32)
    return 0;
  Surface& s = *it->second;
  BITMAPINFO info = ToBitmapInfo(header);
  const UINT count = static_cast<UINT>(std::min(lines, header.biHeight));
  // SetDIBits wants the bitmap out of any DC while it writes; it goes back in right after.
  s.selection->Restore();
  const int result = SetDIBits(s.dc.get(), s.bitmap.get(), 0, count, bits, &info, DIB_RGB_COLORS);
  s.selection.emplace(s.dc.get(), s.bitmap.get());
  return result > 0 ? result : 0;
}

void* WinShowHost::SurfacePixels(SurfaceId id) {
  auto it = surfaces_.find(id);
  if (it == surfaces_.end()) return nullptr;
  // GDI may still be reading the bits for a copy it has queued.
  GdiFlush();
  return it->second->pixels;
}

void WinShowHost::CopyToWindow(SurfaceId id, int32_t x, int32_t y, int32_t width, int32_t height) {
  auto it = surfaces_.find(id);
  if (it == surfaces_.end()) return;
  const Surface& s = *it->second;
  width = std::min(width, s.width);
  height = std::min(height, s.height);
  if (width <= 0 || height <= 0) return;
  DrawingDc dc(*this);
  if (dc.get()) BitBlt(dc.get(), x, y, width, height, s.dc.get(), 0, 0, SRCCOPY);
}

void WinShowHost::CopyWithinWindow(int32_t x, int32_t y, int32_t width, int32_t height, int32_t toX, int32_t toY) {
  // Only pixels of the window are copied: the source is clipped to the client area and the
  // target follows it (GDI clips the target itself).
  int32_t movedX = 0, movedY = 0;
  RECT client{};
  if (!GetClientRect(window_, &client)) return;
  if (!Clip(x, y, width, height, client.right, client.bottom, movedX, movedY)) return;
  DrawingDc dc(*this);
  if (dc.get()) BitBlt(dc.get(), toX + movedX, toY + movedY, width, height, dc.get(), x, y, SRCCOPY);
}

void WinShowHost::PumpMessages() {
  // The melt asks after every one of its hundred thousand block moves. A look at the queue costs
  // next to nothing on Windows but a round trip to the server under Wine (some 20 us), which alone
  // would make the melt several times slower than its pace; so the queue is looked at no more
  // than once per millisecond, and input waits at most that long for its turn.
  const double now = NowMs();
  if (now - lastPumpMs_ < kMinPumpGapMs) return;
  lastPumpMs_ = now;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) continue;  // the show ends through its window, never by a quit
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void WinShowHost::ShowMessage(const std::string& text, MessageIcon icon) {
  const UINT style = MB_OK | (icon == MessageIcon::Exclamation ? MB_ICONEXCLAMATION : 0u);
  MessageBoxA(window_, text.c_str(), kProgramTitle, style);
  // Keys must reach the show window again at once. Windows hands the activation back to the
  // owner by itself; without a window manager (Wine on a bare X display) nobody does.
  if (GetForegroundWindow() != window_) SetForegroundWindow(window_);
  SetFocus(window_);
}

bool WinShowHost::InputPending() {
  // The high word lists what is in the queue now (not only what arrived since the last look).
  return HIWORD(GetQueueStatus(QS_KEY | QS_MOUSEBUTTON)) != 0;
}

void WinShowHost::ShowSaverWindow() { ShowSaverWindowNow(window_); }

double WinShowHost::NowMs() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * counterToMs_;
}

void WinShowHost::SleepUntilMs(double when) {
  if (!std::isfinite(when)) return;
  // Each round sleeps at least 1 ms, so this never spins.
  for (double left = when - NowMs(); left > 0; left = when - NowMs())
    Sleep(static_cast<DWORD>(std::ceil(std::min(left, 1000.0))));
}

double WinShowHost::FrameIntervalMs() {
  if (frameIntervalMs_ <= 0) {
    DrawingDc dc(*this);
    const int hz = dc.get() ? GetDeviceCaps(dc.get(), VREFRESH) : 0;
    // 0 and 1 mean "the hardware's default": take the common 60 Hz.
    frameIntervalMs_ = 1000.0 / (hz > 1 ? hz : 60);
  }
  return frameIntervalMs_;
}

bool WinShowHost::Resting() { return restWatch_ && restWatch_->State().Resting(); }
bool WinShowHost::PowerSaving() { return restWatch_ && restWatch_->State().PowerSaving(); }

void WinShowHost::WaitWhileResting() {
  while (Resting()) {
    // Asleep in the message wait until something comes (the end of the rest is a message too):
    // no frames, no polling. Input and timers are handled as in any pump; a key may end the show.
    MsgWaitForMultipleObjectsEx(0, nullptr, restWaitLimitMs_, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    lastPumpMs_ = -1e300;
    PumpMessages();
  }
}

float WinShowHost::SecondsSinceMidnight() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return static_cast<float>(t.wHour * 3600.0 + t.wMinute * 60.0 + t.wSecond + t.wMilliseconds / 1000.0);
}

void WinShowHost::SetTimerEnabled(int timerId, bool enabled) {
  if (timerId != kTimerMp3Watch && timerId != kTimerCdWatch) return;
  if (enabled)
    SetTimer(window_, static_cast<UINT_PTR>(timerId), TimerIntervalMs(timerId), nullptr);
  else
    KillTimer(window_, static_cast<UINT_PTR>(timerId));
  timers_[timerId] = enabled;
}

bool WinShowHost::TimerEnabled(int timerId) {
  auto it = timers_.find(timerId);
  return it != timers_.end() && it->second;
}

void WinShowHost::DispatchDuringComputation() {
  // Everything but WM_TIMER: the music watches keep to the show's own pump points.
  static constexpr UINT kRanges[][2] = {{0, WM_TIMER - 1}, {WM_TIMER + 1, 0xFFFFFFFFu}};
  MSG msg;
  for (const auto& range : kRanges) {
    while (computation_.Computing() && PeekMessageA(&msg, nullptr, range[0], range[1], PM_REMOVE)) {
      if (msg.message == WM_QUIT) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

bool WinShowHost::WaitForDoneOrEvents() {
  // Wakes for the worker, or for any message but a timer tick.
  const HANDLE done = workDone_.get();
  const DWORD r = MsgWaitForMultipleObjectsEx(1, &done, INFINITE, QS_ALLINPUT & ~QS_TIMER, MWMO_INPUTAVAILABLE);
  if (r == WAIT_OBJECT_0) return true;
  if (r == WAIT_OBJECT_0 + 1) {
    DispatchDuringComputation();
    return false;
  }
  // The wait itself failed: stop waiting for messages and just wait for the worker.
  WaitForSingleObject(done, INFINITE);
  return true;
}

std::unique_ptr<CyclePresenter> WinShowHost::StartCycling(const CycleRun& run) { return StartCyclingWith(run, {}); }

std::unique_ptr<WinCyclePresenter> WinShowHost::StartCyclingWith(const CycleRun& run,
                                                                 std::function<std::vector<GpuMirror>()> mirrors) {
  if (!presenting_) presenting_ = std::make_unique<CyclePresenting>();
  return presenting_->Start(window_, run, [this] { PumpMessages(); }, std::move(mirrors));
}

void WinShowHost::EndProgram() {
  // Workers write into the grid: they stop before the process goes.
  CancelComputation();
  // The graphics device's thread may be inside the runtime's start-up (loading the driver, under
  // the loader's lock). ExitProcess would cut it short there and then run every library's detach
  // code, which can wait forever for a lock that thread held. So the end waits a little for the
  // thread; if it is still busy, the process ends without running anyone's detach code, which
  // cannot hang (nothing of the show's needs it: the log is closed line by line, the system lets
  // go of windows, memory and the device).
  if (presenting_ && !presenting_->DeviceThreadFinished(std::chrono::milliseconds(kDeviceThreadWaitMs)))
    TerminateProcess(GetCurrentProcess(), 0);
  ExitProcess(0);
}

}  // namespace tavrin::win32
