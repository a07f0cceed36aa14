#pragma once
// Hears what the system says about the console display (on, off, dimmed), battery saver and the
// session (disconnected, connected; a lock is heard but is no rest), through a hidden window of
// its own, and keeps it in a RestState for the show's host (show/show_rest.h). The window's messages are
// handled wherever the thread handles its messages: the host's pumps and waits.
#include <windows.h>

#include <optional>

#include "show/show_rest.h"

namespace tavrin::win32 {

inline constexpr const char* kRestWatchClass = "Tavrin_RestWatch";

// The event a message of the system stands for: WM_POWERBROADCAST with PBT_POWERSETTINGCHANGE
// for the console display state or the power saving status (lParam points at the setting), or
// WM_WTSSESSION_CHANGE. Nothing for anything else, or for a setting without its four bytes.
std::optional<PowerEvent> PowerEventOf(UINT message, WPARAM wParam, LPARAM lParam);

class RestWatch {
 public:
  // Makes the window on this thread and asks for the notifications; where the system has no such
  // notifications, or they cannot be had, the show is simply never told to rest.
  RestWatch();
  ~RestWatch();
  RestWatch(const RestWatch&) = delete;
  RestWatch& operator=(const RestWatch&) = delete;

  const RestState& State() const { return state_; }
  HWND Window() const { return window_; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND window_ = nullptr;
  HMODULE sessionLibrary_ = nullptr;
  void* displayNotify_ = nullptr;
  void* batteryNotify_ = nullptr;
  bool session_ = false;
  RestState state_;
};

}  // namespace tavrin::win32
