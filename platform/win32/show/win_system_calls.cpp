/*
 * Passes the show's cursor and system-parameter calls on to Windows and answers whether the saver
 * may end. Off the NT family the first such question looks for the password library; looked_ is
 * set before the attempt, so a failed search is not repeated and later questions rely on what
 * verify_ then holds.
 */
#include "platform/win32/show/win_system_calls.h"

#include <string>

#include "startup/cp932.h"

namespace tavrin::win32 {

int32_t WinSystemCalls::ShowCursor(bool show) { return ::ShowCursor(show ? TRUE : FALSE); }

void WinSystemCalls::SystemParametersInfo(uint32_t action, uint32_t uiParam) {
  ::SystemParametersInfoA(action, uiParam, nullptr, 0);
}

bool WinSystemCalls::VerifyScreenSavePwd() {
  if (isNt_) return true;  // the NT family checks the password itself
  if (!looked_) {
    looked_ = true;
    char folder[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryA(folder, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
      std::string path(folder, n);
      if (!Cp932EndsWithBackslash(path)) path += '\\';
      path += "password.cpl";
      // Held in a member, since verify_ points into the library and must not outlive it.
      passwordLibrary_.reset(LoadLibraryA(path.c_str()));
      if (passwordLibrary_)
        verify_ = reinterpret_cast<VerifyFunction>(
            reinterpret_cast<void (*)()>(GetProcAddress(passwordLibrary_.get(), "VerifyScreenSavePwd")));
    }
  }
  if (verify_ == nullptr) return true;
  bool mayEnd = true;
  const auto check = [&] { mayEnd = verify_(window_) != 0; };
  if (mirrors_ != nullptr)
    mirrors_->RunModal(check);
  else
    check();
  return mayEnd;
}

}  // namespace tavrin::win32
