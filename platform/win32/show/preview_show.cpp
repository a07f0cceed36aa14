#include "platform/win32/show/preview_show.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "common/errors.h"
#include "image/load_param_file.h"
#include "image/render_params.h"
#include "platform/win32/preview_window.h"
#include "platform/win32/show/dive_logging_show.h"
#include "platform/win32/system_info.h"
#include "platform/win32/user_folders.h"
#include "show/show_loop.h"

namespace tavrin::win32 {

namespace {

// The show's parts live until the process ends (the program ends from inside the show), or, when
// the loop returns, for the still picture's time.
struct PreviewParts {
  RenderParams params;
  NoSystemCalls sys;  // the preview changes nothing of the system
  std::unique_ptr<PreviewShowHost> host;
  std::unique_ptr<SaverShow> show;
};

// One processor, below the others: the preview must never be felt.
void KeepCheap() {
  SetPriorityClass(GetCurrentProcess(), BELOW_NORMAL_PRIORITY_CLASS);
  DWORD_PTR processMask = 0, systemMask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask) && processMask != 0)
    SetProcessAffinityMask(GetCurrentProcess(), processMask & (~processMask + 1));  // its lowest processor
}

}  // namespace

PreviewShowHost::PreviewShowHost(HWND window, HWND parent, int32_t width, int32_t height, double holdStillMs)
    : WinShowHost(window), parent_(parent), width_(std::max(width, 0)), height_(std::max(height, 0)),
      holdStillMs_(holdStillMs) {
  canvas_.Make(width_, height_);
  // Resting, it still looks now and then whether its window or the parent went without a word.
  SetRestWaitLimitMs(static_cast<DWORD>(kPreviewCheckMs * 20));
  lastCheckMs_ = NowMs();
  budget_.Account(lastCheckMs_, ProcessCpuMs());
}

void PreviewShowHost::CopyToWindow(SurfaceId id, int32_t x, int32_t y, int32_t width, int32_t height) {
  const SurfaceView surface = ViewSurface(id);
  width = std::min(width, surface.width);
  height = std::min(height, surface.height);
  if (surface.dc == nullptr || canvas_.bits == nullptr || width <= 0 || height <= 0) return;
  BitBlt(canvas_.dc.get(), x, y, width, height, surface.dc, 0, 0, SRCCOPY);
  dirty_ = Union(dirty_, Intersect({x, y, width, height}, {0, 0, width_, height_}));
  Present();
}

void PreviewShowHost::CopyWithinWindow(int32_t x, int32_t y, int32_t width, int32_t height, int32_t toX,
                                       int32_t toY) {
  if (canvas_.bits == nullptr) return;
  // Only pixels of the picture move; the target follows the clipped source.
  const PixelRect from = Intersect({x, y, width, height}, {0, 0, width_, height_});
  if (from.Empty()) return;
  const PixelRect to{toX + (from.Left - x), toY + (from.Top - y), from.Width, from.Height};
  BitBlt(canvas_.dc.get(), to.Left, to.Top, to.Width, to.Height, canvas_.dc.get(), from.Left, from.Top, SRCCOPY);
  // The melt moves blocks a hundred thousand times: the window sees them at the next check.
  dirty_ = Union(dirty_, Intersect(to, {0, 0, width_, height_}));
}

void PreviewShowHost::Present() {
  if (dirty_.Empty() || canvas_.bits == nullptr) return;
  WindowDcGuard dc(Window());
  if (dc.get())
    BitBlt(dc.get(), dirty_.Left, dirty_.Top, dirty_.Width, dirty_.Height, canvas_.dc.get(), dirty_.Left, dirty_.Top,
           SRCCOPY);
  dirty_ = {};
}

void PreviewShowHost::Paint(HDC dc, const RECT& area) {
  const int w = area.right - area.left, h = area.bottom - area.top;
  if (dc == nullptr || w <= 0 || h <= 0) return;
  if (canvas_.bits != nullptr)
    BitBlt(dc, area.left, area.top, w, h, canvas_.dc.get(), area.left, area.top, SRCCOPY);
  else
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

void PreviewShowHost::Dispatch() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) continue;  // the preview ends with its window, never by a quit
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void PreviewShowHost::WaitUntil(double when) {
  for (;;) {
    // Sent messages (the parent destroying the window) are handled while waiting.
    Dispatch();
    if (!IsWindow(Window()) || (parent_ != nullptr && !IsWindow(parent_))) EndProgram();
    const double left = when - NowMs();
    if (!(left > 0)) return;
    const DWORD ms = static_cast<DWORD>(std::ceil(std::min(left, kPreviewCheckMs)));
    MsgWaitForMultipleObjectsEx(0, nullptr, ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

void PreviewShowHost::Check() {
  const double now = NowMs();
  if (checking_ || now - lastCheckMs_ < kPreviewCheckMs) return;
  checking_ = true;
  Present();
  // The window goes with its parent; a parent whose program died may take it without a word.
  if (!IsWindow(Window()) || (parent_ != nullptr && !IsWindow(parent_))) EndProgram();
  // The CPU time counts every thread of the process, ended ones too (each band's workers).
  lastCheckMs_ = now;
  const double wait = budget_.Account(now, ProcessCpuMs());
  if (wait > 0) WaitUntil(now + wait);
  checking_ = false;
}

void PreviewShowHost::PumpMessages() {
  WinShowHost::PumpMessages();
  Check();
}

void PreviewShowHost::SleepUntilMs(double when) {
  Present();
  if (std::isfinite(when)) WaitUntil(when);
  Check();
}

void PreviewShowHost::ShowMessage(const std::string&, MessageIcon) {
  // No box in a preview: the picture simply stays for as long as the cycling would have run.
  Present();
  WaitUntil(NowMs() + holdStillMs_);
  Check();
}

void PreviewShowHost::RunComputation(const std::function<void(const std::atomic<bool>& cancel)>& work) {
  Present();
  Check();
  WinShowHost::RunComputation([&work](const std::atomic<bool>& cancel) {
    // Below everything else on the machine (the host runs this on a thread of its own).
    const HANDLE thread = GetCurrentThread();
    const int before = GetThreadPriority(thread);
    SetThreadPriority(thread, THREAD_PRIORITY_LOWEST);
    struct Restore {
      HANDLE thread;
      int priority;
      ~Restore() {
        if (priority != THREAD_PRIORITY_ERROR_RETURN) SetThreadPriority(thread, priority);
      }
    } restore{thread, before};
    work(cancel);
  });
  Check();
}

void RunPreviewShow(StartupState& ctx, HWND preview, HWND parent) {
  if (preview == nullptr) return;
  RECT client{};
  GetClientRect(preview, &client);
  const int32_t width = client.right - client.left, height = client.bottom - client.top;
  KeepCheap();

  auto* parts = new PreviewParts;  // never deleted: see PreviewParts
  // The preview only reads: a missing parameter file stays missing.
  SkipOnError([&] {
    LoadParamFile(parts->params, ctx.exeFolder + "\\Tavrin.fs1", MissingParamFile::Leave, width, height);
  });
  const double holdStillMs = (std::max<double>(ctx.settings.CycleInterval, 0) + 1) * 1000.0 / kPreviewFramesPerSecond;
  parts->host = std::make_unique<PreviewShowHost>(preview, parent, width, height, holdStillMs);
  // No music, no cursor, no password: no music module and a switch letter that is not S.
  parts->show = std::make_unique<DiveLoggingShow>("preview", *parts->host, *parts->host, parts->sys, ctx.settings,
                                                  parts->params, nullptr, 'P', 0);

  PreviewShowHost& host = *parts->host;
  SaverShow& show = *parts->show;
  show.UsePaletteFolder(PaletteFolder());  // the preview's views take the user's palettes too
  SetPreviewPainter([&host](HDC dc, const RECT& area) { host.Paint(dc, area); });
  SetPreviewDestroyHandler([&show] { show.Unload(); });
  show.Run();

  // No scene for this selection mode: the still picture, and the preview ends as it always did.
  SetPreviewDestroyHandler(nullptr);
  SetPreviewPainter(nullptr);
}

}  // namespace tavrin::win32
