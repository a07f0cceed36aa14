#pragma once
// Owners for GDI and USER handles, so every DC, bitmap and window the program makes is given back
// exactly once, on every path out of a routine (errors and early returns included).
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>

namespace tavrin::win32 {

// Live handles, counted per kind in the owners below (every handle the program makes passes
// through one), so a long run can show that nothing piles up. The system's own count
// (GetGuiResources) is not to be had everywhere: Wine always answers 0.
enum class HandleKind { GdiObject, MemoryDc, WindowDc, Window, Cursor, Library, KernelHandle, Count };

inline std::atomic<long> g_liveHandles[static_cast<int>(HandleKind::Count)];

inline void CountHandle(HandleKind kind, long delta) { g_liveHandles[static_cast<int>(kind)] += delta; }
inline long LiveHandles(HandleKind kind) { return g_liveHandles[static_cast<int>(kind)].load(); }

// One line of the live counts: GDI (objects and DCs), USER (windows and cursors), then each kind.
inline void WriteLiveHandles(std::FILE* out, const char* what) {
  const long gdi = LiveHandles(HandleKind::GdiObject) + LiveHandles(HandleKind::MemoryDc) +
                   LiveHandles(HandleKind::WindowDc);
  const long user = LiveHandles(HandleKind::Window) + LiveHandles(HandleKind::Cursor);
  std::fprintf(out, "%s gdi=%ld user=%ld gdi_objects=%ld memory_dcs=%ld window_dcs=%ld windows=%ld cursors=%ld "
               "libraries=%ld kernel_handles=%ld\n", what, gdi, user, LiveHandles(HandleKind::GdiObject),
               LiveHandles(HandleKind::MemoryDc), LiveHandles(HandleKind::WindowDc), LiveHandles(HandleKind::Window),
               LiveHandles(HandleKind::Cursor), LiveHandles(HandleKind::Library), LiveHandles(HandleKind::KernelHandle));
}

// A move-only owner of one handle; `Deleter` gives it back.
template <class Handle, class Deleter>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(Handle h) : h_(h) {
    if (h_ != Handle{}) CountHandle(Deleter::kKind, +1);
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& o) noexcept : h_(std::exchange(o.h_, Handle{})) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, Handle{});  // counted already, by `o`
    }
    return *this;
  }
  ~UniqueHandle() { reset(); }

  Handle get() const { return h_; }
  explicit operator bool() const { return h_ != Handle{}; }
  // The handle leaves the owner's care (and its count).
  Handle release() {
    if (h_ != Handle{}) CountHandle(Deleter::kKind, -1);
    return std::exchange(h_, Handle{});
  }
  void reset(Handle h = Handle{}) {
    if (h_ != Handle{}) {
      Deleter{}(h_);
      CountHandle(Deleter::kKind, -1);
    }
    h_ = h;
    if (h_ != Handle{}) CountHandle(Deleter::kKind, +1);
  }

 private:
  Handle h_{};
};

struct GdiObjectDeleter {
  static constexpr HandleKind kKind = HandleKind::GdiObject;
  void operator()(HGDIOBJ h) const { DeleteObject(h); }
};
struct MemoryDcDeleter {
  static constexpr HandleKind kKind = HandleKind::MemoryDc;
  void operator()(HDC h) const { DeleteDC(h); }
};
struct WindowDeleter {
  static constexpr HandleKind kKind = HandleKind::Window;
  void operator()(HWND h) const { DestroyWindow(h); }
};
struct LibraryDeleter {
  static constexpr HandleKind kKind = HandleKind::Library;
  void operator()(HMODULE h) const { FreeLibrary(h); }
};
struct KernelHandleDeleter {
  static constexpr HandleKind kKind = HandleKind::KernelHandle;
  void operator()(HANDLE h) const { CloseHandle(h); }
};
// A cursor the program made itself (CreateCursor); cursors of the system (LoadCursor with no
// instance) are shared and never destroyed.
struct CursorDeleter {
  static constexpr HandleKind kKind = HandleKind::Cursor;
  void operator()(HCURSOR h) const { DestroyCursor(h); }
};

using UniqueBitmap = UniqueHandle<HBITMAP, GdiObjectDeleter>;
using UniqueBrush = UniqueHandle<HBRUSH, GdiObjectDeleter>;
using UniquePen = UniqueHandle<HPEN, GdiObjectDeleter>;
using UniqueFont = UniqueHandle<HFONT, GdiObjectDeleter>;
// A region; one given to SetWindowRgn belongs to the window from then on (release() it).
using UniqueRegion = UniqueHandle<HRGN, GdiObjectDeleter>;
using UniqueCursor = UniqueHandle<HCURSOR, CursorDeleter>;
using UniqueMemoryDc = UniqueHandle<HDC, MemoryDcDeleter>;  // from CreateCompatibleDC
// A top-level window the owner destroys. Child windows belong to their parent window and go with it.
using UniqueWindow = UniqueHandle<HWND, WindowDeleter>;
using UniqueLibrary = UniqueHandle<HMODULE, LibraryDeleter>;
using UniqueKernelHandle = UniqueHandle<HANDLE, KernelHandleDeleter>;  // events, threads

// Selects an object into a DC and puts the previous one back when it goes.
class SelectGuard {
 public:
  SelectGuard() = default;
  SelectGuard(HDC dc, HGDIOBJ object) : dc_(dc), previous_(dc && object ? SelectObject(dc, object) : nullptr) {}
  SelectGuard(const SelectGuard&) = delete;
  SelectGuard& operator=(const SelectGuard&) = delete;
  ~SelectGuard() { Restore(); }
  HGDIOBJ previous() const { return previous_; }
  // Puts the previous object back now (the guard then does nothing more).
  void Restore() {
    if (dc_ && previous_) SelectObject(dc_, previous_);
    dc_ = nullptr;
    previous_ = nullptr;
  }

 private:
  HDC dc_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

// A top-down 32-bit DIB section selected into a memory DC of its own, its pixels at hand in
// `bits` (row y starts at bits + y * width). Its pixels start out black. After GDI drew into it,
// GdiFlush() before reading them.
struct MemoryDib {
  // Members go in reverse order: the DC gets its old bitmap back, then both are deleted.
  UniqueMemoryDc dc;
  UniqueBitmap bitmap;
  std::optional<SelectGuard> selection;
  uint32_t* bits = nullptr;
  int32_t width = 0;
  int32_t height = 0;

  // Gives everything back, in the order that keeps the DC whole.
  void Free() {
    selection.reset();
    bitmap.reset();
    dc.reset();
    bits = nullptr;
    width = height = 0;
  }
  // False (and nothing made) when it cannot be had, or for a size that is not positive.
  bool Make(int32_t w, int32_t h) {
    Free();
    if (w <= 0 || h <= 0) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    UniqueBitmap made(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0));
    UniqueMemoryDc madeDc(CreateCompatibleDC(nullptr));
    if (!made || !madeDc || pixels == nullptr) return false;
    dc = std::move(madeDc);
    bitmap = std::move(made);
    selection.emplace(dc.get(), bitmap.get());
    bits = static_cast<uint32_t*>(pixels);
    width = w;
    height = h;
    return true;
  }
};

// A DC from GetDC / GetWindowDC, released with ReleaseDC.
class WindowDcGuard {
 public:
  enum Kind { Client, WholeWindow };
  explicit WindowDcGuard(HWND window, Kind kind = Client)
      : window_(window), dc_(kind == Client ? GetDC(window) : GetWindowDC(window)) {
    if (dc_) CountHandle(HandleKind::WindowDc, +1);
  }
  WindowDcGuard(const WindowDcGuard&) = delete;
  WindowDcGuard& operator=(const WindowDcGuard&) = delete;
  ~WindowDcGuard() {
    if (dc_) {
      ReleaseDC(window_, dc_);
      CountHandle(HandleKind::WindowDc, -1);
    }
  }
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// BeginPaint / EndPaint.
class PaintGuard {
 public:
  explicit PaintGuard(HWND window) : window_(window), dc_(BeginPaint(window, &ps_)) {
    if (dc_) CountHandle(HandleKind::WindowDc, +1);
  }
  PaintGuard(const PaintGuard&) = delete;
  PaintGuard& operator=(const PaintGuard&) = delete;
  ~PaintGuard() {
    EndPaint(window_, &ps_);
    if (dc_) CountHandle(HandleKind::WindowDc, -1);
  }
  HDC dc() const { return dc_; }
  const RECT& area() const { return ps_.rcPaint; }

 private:
  HWND window_;
  PAINTSTRUCT ps_{};
  HDC dc_;
};

}  // namespace tavrin::win32
