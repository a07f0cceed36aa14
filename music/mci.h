#pragma once
// The multimedia calls the music module makes. Windows passes the real winmm functions
// (platform/win32/music/win_mci.h: tavrin::win32::WinMci); tests pass a scripted fake device
// (tests/music/fake_mci.h).
//
// Texts are bytes: commands go to the device exactly as given (a file name inside them is the
// path as the settings carry it, UTF-8 on Windows); replies come back as the device wrote them.
#include <cstdint>
#include <string>

namespace tavrin {

class Mci {
 public:
  virtual ~Mci() = default;

  // mciSendStringA(command, buffer, capacity, no callback window). Returns 0 on success, else an
  // MCI error code.
  //
  // `reply` stands for the reply buffer: it comes in with the buffer's current content and goes
  // out with the buffer's content after the call, cut at the first NUL and at `capacity` - 1
  // bytes. The music module keeps its two mode buffers across calls and hands them in here, so
  // what a failed query leaves in them is what the system leaves: the fake device leaves the
  // previous reply; winmm as Wine has it empties the buffer.
  // A capacity of 0 means no reply buffer at all: `reply` is left alone.
  virtual uint32_t SendString(const std::string& command, std::string& reply, uint32_t capacity) = 0;

  // mciGetErrorStringA(code, buffer, capacity): false when it could not give the text. On true,
  // `text` holds the error text cut at the first NUL and at `capacity` - 1 bytes (the Windows
  // build hands it over in UTF-8, like the program's own texts).
  virtual bool GetErrorString(uint32_t code, std::string& text, uint32_t capacity) = 0;

  // PlaySoundA(name, no module, flags); a null name stops the program's waveform sound.
  // Returns the call's success, which the music module does not look at. (Not called PlaySound:
  // the Windows headers turn that name into a macro.)
  virtual bool PlayWaveSound(const char* name, uint32_t flags) = 0;

  // waveOutGetNumDevs(): the number of waveform output devices.
  virtual uint32_t WaveOutGetNumDevs() = 0;
};

// PlaySoundA flags the music module uses.
inline constexpr uint32_t kSndAsync = 0x0001;
inline constexpr uint32_t kSndLoop = 0x0008;

}  // namespace tavrin
