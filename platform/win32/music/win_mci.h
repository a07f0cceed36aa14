#pragma once
// The music module's device calls on Windows: mciSendStringA, mciGetErrorStringA, PlaySoundA and
// waveOutGetNumDevs from winmm (link winmm).
//
//   tavrin::win32::WinMci mci;
//   tavrin::Music music(mci, settings);   // both must outlive `music`
//
// Commands and replies pass as bytes in the ANSI code page (the music path is already in it);
// only the device's error texts are turned into UTF-8, the form of the program's own texts.
#include <cstdint>
#include <string>

#include "music/mci.h"

namespace tavrin::win32 {

class WinMci final : public Mci {
 public:
  uint32_t SendString(const std::string& command, std::string& reply, uint32_t capacity) override;
  bool GetErrorString(uint32_t code, std::string& text, uint32_t capacity) override;
  bool PlayWaveSound(const char* name, uint32_t flags) override;
  uint32_t WaveOutGetNumDevs() override;
};

}  // namespace tavrin::win32
