/*
 * Turns the system's display, battery saver and session messages into PowerEvents and applies them
 * to the watch's state. The constructor makes a hidden window and registers it for those messages;
 * the window procedure finds its RestWatch through the window's user data, has PowerEventOf decode
 * each message, and passes the result to state_. Messages arrive on the thread that made the
 * window, so that thread has to keep dispatching. A step that fails during setup leaves its handle
 * or flag unset, and the destructor skips what was never obtained.
 */
#include "platform/win32/show/rest_watch.h"

#include <cstring>

namespace tavrin::win32 {

namespace {

// The two power settings the show listens to (winnt.h names them GUID_CONSOLE_DISPLAY_STATE and
// GUID_POWER_SAVING_STATUS; the second is missing from some headers).
constexpr GUID kConsoleDisplayState = {0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};
constexpr GUID kPowerSavingStatus = {0xe00958c0, 0xc213, 0x4ace, {0xac, 0x77, 0xfe, 0xcc, 0xed, 0x2e, 0xee, 0xa5}};
constexpr UINT kPowerBroadcast = 0x0218;         // WM_POWERBROADCAST
constexpr WPARAM kPowerSettingChange = 0x8013;   // PBT_POWERSETTINGCHANGE
constexpr UINT kSessionChange = 0x02B1;          // WM_WTSSESSION_CHANGE
constexpr DWORD kNotifyForThisSession = 0;       // NOTIFY_FOR_THIS_SESSION
constexpr DWORD kDeviceNotifyWindowHandle = 0;   // DEVICE_NOTIFY_WINDOW_HANDLE

// The head of POWERBROADCAST_SETTING: the setting, the data's length, then the data.
struct PowerSettingHead {
  // A 16-byte GUID and a 4-byte length leave no padding, so sizeof gives 20, the offset at which
  // the data starts.
  GUID setting;
  DWORD dataLength;
};

// Found at run time: the session functions live in a library of their own, and neither exists
// on every system the program starts on.
using RegisterPowerFn = void*(WINAPI*)(HANDLE, const GUID*, DWORD);
using UnregisterPowerFn = BOOL(WINAPI*)(void*);
using RegisterSessionFn = BOOL(WINAPI*)(HWND, DWORD);
using UnregisterSessionFn = BOOL(WINAPI*)(HWND);

// A null library or an absent function both give null, so callers need a single test. The step
// through void* avoids a direct cast between unlike function pointer types.
template <class Fn>
Fn Find(HMODULE library, const char* name) {
  return library ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, name))) : nullptr;
}

}  // namespace

std::optional<PowerEvent> PowerEventOf(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kSessionChange) return PowerEvent{PowerEvent::Kind::SessionChange, static_cast<uint32_t>(wParam)};
  if (message != kPowerBroadcast || wParam != kPowerSettingChange || lParam == 0) return std::nullopt;
  PowerSettingHead head{};
  std::memcpy(&head, reinterpret_cast<const void*>(lParam), sizeof head);
  // The value is read as a whole DWORD, so a shorter payload, say 1 byte, is rejected before the
  // second memcpy could run past its end.
  if (head.dataLength < sizeof(DWORD)) return std::nullopt;
  DWORD value = 0;
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(lParam) + sizeof head, sizeof value);
  if (IsEqualGUID(head.setting, kConsoleDisplayState)) return PowerEvent{PowerEvent::Kind::DisplayState, value};
  if (IsEqualGUID(head.setting, kPowerSavingStatus)) return PowerEvent{PowerEvent::Kind::PowerSaving, value};
  return std::nullopt;
}

RestWatch::RestWatch() {
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &RestWatch::Procedure;
  wc.hInstance = instance;
  wc.lpszClassName = kRestWatchClass;
  // The class is not unregistered here, so a later RestWatch finds it present and carries on; each
  // window still reaches its own object through its user data.
  if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return;
  // A top-level window that is never shown: the system sends its power and session messages to
  // top-level windows.
  window_ = CreateWindowExA(WS_EX_TOOLWINDOW, kRestWatchClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance,
                            this);
  if (window_ == nullptr) return;

  const HMODULE user = GetModuleHandleA("user32.dll");
  if (auto reg = Find<RegisterPowerFn>(user, "RegisterPowerSettingNotification")) {
    displayNotify_ = reg(window_, &kConsoleDisplayState, kDeviceNotifyWindowHandle);
    batteryNotify_ = reg(window_, &kPowerSavingStatus, kDeviceNotifyWindowHandle);
  }
  // Kept loaded until the destructor, which looks up the matching unregister function in it.
  sessionLibrary_ = LoadLibraryA("wtsapi32.dll");
  if (auto reg = Find<RegisterSessionFn>(sessionLibrary_, "WTSRegisterSessionNotification"))
    session_ = reg(window_, kNotifyForThisSession) != FALSE;
}

RestWatch::~RestWatch() {
  const HMODULE user = GetModuleHandleA("user32.dll");
  if (auto unreg = Find<UnregisterPowerFn>(user, "UnregisterPowerSettingNotification")) {
    if (displayNotify_) unreg(displayNotify_);
    if (batteryNotify_) unreg(batteryNotify_);
  }
  // Both kinds of registration are undone while the window still exists, and the library is freed
  // after its last use.
  if (session_) {
    if (auto unreg = Find<UnregisterSessionFn>(sessionLibrary_, "WTSUnRegisterSessionNotification")) unreg(window_);
  }
  if (sessionLibrary_) FreeLibrary(sessionLibrary_);
  if (window_) DestroyWindow(window_);
}

LRESULT CALLBACK RestWatch::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Stores the object passed to CreateWindowExA; messages before this one find null and get
  // default handling.
  if (message == WM_NCCREATE) {
    auto* self = static_cast<RestWatch*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<RestWatch*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (self != nullptr) {
    if (const std::optional<PowerEvent> event = PowerEventOf(message, wParam, lParam)) {
      self->state_.Apply(*event);
      return message == kPowerBroadcast ? TRUE : 0;
    }
  }
  // Cuts the link to the object, so nothing later can reach it through this window.
  if (message == WM_NCDESTROY) SetWindowLongPtrA(window, GWLP_USERDATA, 0);
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace tavrin::win32
