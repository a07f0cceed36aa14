#pragma once
// Stand-ins for the show's system calls and music that do nothing and say what a test chooses:
// for runs of the real show loop that look at the pictures, not at these calls.
#include <cstdint>

#include "show/show_loop.h"

namespace tavrin::testing {

class QuietSystem : public SystemCalls {
 public:
  bool nt = true;
  bool passwordOk = true;
  int32_t cursor = -1;
  int32_t ShowCursor(bool show) override { return cursor += show ? 1 : -1; }
  void SystemParametersInfo(uint32_t, uint32_t) override {}
  bool VerifyScreenSavePwd() override { return passwordOk; }
  bool IsNtPlatform() override { return nt; }
};

class QuietMusic : public ShowMusic {
 public:
  bool cdWatchActive = true;
  void MusicCdOpen() override {}
  void MusicCdWatch() override {}
  void MusicCdPrevTrack() override {}
  void MusicCdNextTrack() override {}
  void MusicCdClose() override {}
  void MusicFileOpen() override {}
  void MusicFileWatch() override {}
  void MusicFileClose() override {}
  void MusicWavStart() override {}
  void MusicWavStop() override {}
  bool CdWatchActive() const override { return cdWatchActive; }
};

}  // namespace tavrin::testing
