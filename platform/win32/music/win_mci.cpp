#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/win32/music/win_mci.h"

namespace tavrin::win32 {

namespace {

// The text of a buffer of `capacity` bytes: up to its first NUL, never past its end.
std::string BufferText(const std::vector<char>& buffer) {
  const auto end = std::find(buffer.begin(), buffer.end() - 1, '\0');
  return std::string(buffer.begin(), end);
}

std::string AnsiToUtf8(const std::string& ansi) {
  if (ansi.empty()) return ansi;
  const int wideLength = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  if (wideLength <= 0) return ansi;
  std::wstring wide(static_cast<size_t>(wideLength), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), wideLength);
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return ansi;
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

}  // namespace

uint32_t WinMci::SendString(const std::string& command, std::string& reply, uint32_t capacity) {
  if (capacity == 0) return mciSendStringA(command.c_str(), nullptr, 0, nullptr);
  // The buffer starts out holding what the caller's buffer held: a command that writes no reply
  // (or fails) leaves it as it was, like a buffer the caller keeps between calls.
  std::vector<char> buffer(capacity, '\0');
  std::memcpy(buffer.data(), reply.data(), std::min<size_t>(reply.size(), capacity - 1));
  const MCIERROR code = mciSendStringA(command.c_str(), buffer.data(), capacity, nullptr);
  reply = BufferText(buffer);
  return static_cast<uint32_t>(code);
}

bool WinMci::GetErrorString(uint32_t code, std::string& text, uint32_t capacity) {
  if (capacity == 0) return false;
  std::vector<char> buffer(capacity, '\0');
  if (!mciGetErrorStringA(code, buffer.data(), capacity)) return false;
  text = AnsiToUtf8(BufferText(buffer));
  return true;
}

bool WinMci::PlayWaveSound(const char* name, uint32_t flags) { return PlaySoundA(name, nullptr, flags) != FALSE; }

uint32_t WinMci::WaveOutGetNumDevs() { return waveOutGetNumDevs(); }

}  // namespace tavrin::win32
