#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <vector>

#include "platform/win32/music/win_mci.h"
#include "platform/win32/wide_text.h"

namespace tavrin::win32 {

namespace {

// The text of a buffer of `capacity` characters: up to its first NUL, never past its end, in UTF-8.
std::string BufferText(const std::vector<wchar_t>& buffer) {
  const auto end = std::find(buffer.begin(), buffer.end() - 1, L'\0');
  return Utf8FromWide(std::wstring_view(buffer.data(), static_cast<size_t>(end - buffer.begin())));
}

}  // namespace

uint32_t WinMci::SendString(const std::string& command, std::string& reply, uint32_t capacity) {
  // Wide, so that a music file's path reaches the device whatever the ANSI code page can write.
  const std::wstring wideCommand = WideFromUtf8(command);
  if (capacity == 0) return mciSendStringW(wideCommand.c_str(), nullptr, 0, nullptr);
  // The buffer starts out holding what the caller's buffer held: a command that writes no reply
  // (or fails) leaves it as it was, like a buffer the caller keeps between calls.
  std::vector<wchar_t> buffer(capacity, L'\0');
  const std::wstring before = WideFromUtf8(reply);
  std::copy_n(before.begin(), std::min<size_t>(before.size(), capacity - 1), buffer.begin());
  const MCIERROR code = mciSendStringW(wideCommand.c_str(), buffer.data(), capacity, nullptr);
  reply = BufferText(buffer);
  return static_cast<uint32_t>(code);
}

bool WinMci::GetErrorString(uint32_t code, std::string& text, uint32_t capacity) {
  if (capacity == 0) return false;
  std::vector<wchar_t> buffer(capacity, L'\0');
  if (!mciGetErrorStringW(code, buffer.data(), capacity)) return false;
  text = BufferText(buffer);
  return true;
}

bool WinMci::PlayWaveSound(const char* name, uint32_t flags) {
  if (name == nullptr) return PlaySoundW(nullptr, nullptr, flags) != FALSE;
  return PlaySoundW(WideFromUtf8(name).c_str(), nullptr, flags) != FALSE;
}

uint32_t WinMci::WaveOutGetNumDevs() { return waveOutGetNumDevs(); }

}  // namespace tavrin::win32
