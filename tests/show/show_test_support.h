#pragma once
// Small helpers for the show's tests: a render-parameter record for a tiny screen, a palette whose
// colours name their own index, and recorders for the system and music calls.
#include <cstdint>
#include <string>
#include <vector>

#include "image/dib_image.h"
#include "image/render_params.h"
#include "platform/headless/headless_host.h"
#include "show/show_loop.h"

namespace tavrin::testing {

// Palette entry e has the colour value e (blue = low byte, green = next byte), so a pixel on the
// window tells which entry it shows.
inline std::vector<PaletteEntry> IndexPalette(int32_t count) {
  std::vector<PaletteEntry> palette(static_cast<size_t>(count));
  for (int32_t e = 0; e < count; ++e) palette[static_cast<size_t>(e)] = {e & 0xFF, (e >> 8) & 0xFF, 0};
  return palette;
}

// Params for a width x height screen: grid (Iter all 0), both images, an index palette.
inline void SetUpParams(RenderParams& p, int32_t width, int32_t height, int32_t paletteCount = 256,
                        int32_t bandHeight = 4) {
  p.ScreenWidth = width;
  p.ScreenHeight = height;
  p.BandHeight = bandHeight;
  p.Grid.Allocate(width, height, bandHeight < height ? bandHeight : height);
  p.ScreenDib = MakeDibImage(width, height, true);
  p.BandDib = MakeDibImage(width, bandHeight < height ? bandHeight : height, true);
  p.Palette = IndexPalette(paletteCount);
}

// Sets StopRequested when a key arrives, as the show window's handler does.
class StopOnKey : public ShowEvents {
 public:
  explicit StopOnKey(RenderParams& p) : p_(p) {}
  void OnKeyDown(int) override { p_.StopRequested = true; }
  void OnMouseDown(int) override {}
  void OnTimer(int) override {}

 private:
  RenderParams& p_;
};

// One log for the system calls, music calls and the host's timer/stop calls, in call order.
using CallLog = std::vector<std::string>;

class RecordingSystem : public SystemCalls {
 public:
  explicit RecordingSystem(CallLog& log) : log_(log) {}
  bool nt = true;
  bool passwordOk = true;
  int32_t displayCount = -1;  // start-up has hidden the cursor once

  int32_t ShowCursor(bool show) override {
    displayCount += show ? 1 : -1;
    log_.push_back(std::string("ShowCursor(") + (show ? "show" : "hide") + ")=" + std::to_string(displayCount));
    return displayCount;
  }
  void SystemParametersInfo(uint32_t action, uint32_t uiParam) override {
    log_.push_back("SPI(" + std::to_string(action) + "," + std::to_string(static_cast<int32_t>(uiParam)) + ")");
  }
  bool VerifyScreenSavePwd() override {
    log_.push_back(std::string("VerifyPwd=") + (passwordOk ? "ok" : "refused"));
    return passwordOk;
  }
  bool IsNtPlatform() override { return nt; }

 private:
  CallLog& log_;
};

class RecordingMusic : public ShowMusic {
 public:
  explicit RecordingMusic(CallLog& log) : log_(log) {}
  bool cdWatchActive = true;

  void MusicCdOpen() override { log_.push_back("CdOpen"); }
  void MusicCdWatch() override { log_.push_back("CdWatch"); }
  void MusicCdPrevTrack() override { log_.push_back("CdPrevTrack"); }
  void MusicCdNextTrack() override { log_.push_back("CdNextTrack"); }
  void MusicCdClose() override { log_.push_back("CdClose"); }
  void MusicFileOpen() override { log_.push_back("FileOpen"); }
  void MusicFileWatch() override { log_.push_back("FileWatch"); }
  void MusicFileClose() override { log_.push_back("FileClose"); }
  void MusicWavStart() override { log_.push_back("WavStart"); }
  void MusicWavStop() override { log_.push_back("WavStop"); }
  bool CdWatchActive() const override { return cdWatchActive; }

 private:
  CallLog& log_;
};

// A headless host that also writes its timer, window and ending calls into the shared log.
class RecordingHost : public HeadlessHost {
 public:
  RecordingHost(int32_t width, int32_t height, CallLog& calls) : HeadlessHost(width, height), calls_(calls) {}
  void SetTimerEnabled(int timerId, bool enabled) override {
    calls_.push_back(std::string(timerId == kTimerCdWatch ? "CdWatchTimer" : timerId == kTimerMp3Watch ? "Mp3WatchTimer" : "Timer?") + (enabled ? " on" : " off"));
    HeadlessHost::SetTimerEnabled(timerId, enabled);
  }
  void ShowSaverWindow() override {
    calls_.push_back("ShowSaverWindow");
    HeadlessHost::ShowSaverWindow();
  }
  void CancelComputation() override {
    calls_.push_back("CancelComputation");
    HeadlessHost::CancelComputation();
  }
  [[noreturn]] void EndProgram() override {
    calls_.push_back("EndProgram");
    HeadlessHost::EndProgram();
  }

 private:
  CallLog& calls_;
};

}  // namespace tavrin::testing
