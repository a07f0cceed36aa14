#pragma once
// The multimedia calls the music module makes. Windows passes the real winmm functions; tests
// pass a scripted fake device.
#include <cstdint>
#include <string>

namespace tavrin {

class Mci {
 public:
  virtual ~Mci() = default;
  // mciSendStringA: returns 0 on success; on success `reply` holds the reply text (cut at
  // `capacity` - 1 bytes). A capacity of 0 means no reply buffer.
  virtual uint32_t SendString(const std::string& command, std::string& reply, uint32_t capacity) = 0;
  // mciGetErrorStringA with a buffer of `capacity`: false when it could not give the text.
  virtual bool GetErrorString(uint32_t code, std::string& text, uint32_t capacity) = 0;
  // PlaySoundA(name, NULL, flags); a null name (nullptr) stops the sound.
  virtual bool PlaySound(const char* name, uint32_t flags) = 0;
  virtual uint32_t WaveOutGetNumDevs() = 0;
};

}  // namespace tavrin
