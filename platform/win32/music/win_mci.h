#pragma once
// The music module's device calls on Windows: mciSendStringW, mciGetErrorStringW, PlaySoundW and
// waveOutGetNumDevs from winmm (link winmm).
//
//   tavrin::win32::WinMci mci;
//   tavrin::Music music(mci, settings);   // both must outlive `music`
//
// Commands, replies and error texts are UTF-8 here, the form of the program's own texts and paths,
// and UTF-16 to the system, so a music path holds any character.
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
