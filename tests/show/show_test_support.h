#pragma once
// Small helpers for the show's tests: a render-parameter record for a tiny screen, a palette whose
// colours name their own index, recorders for the system and music calls, and a show whose scene
// steps only leave a trace.
#include <cstdint>
#include <functional>
#include <memory>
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
  // Runs while the password check is open (its dialog handles messages).
  std::function<void()> duringPasswordCheck;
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
    if (duringPasswordCheck) duringPasswordCheck();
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
  void ShowMessage(const std::string& text, MessageIcon icon) override {
    calls_.push_back("Message");
    HeadlessHost::ShowMessage(text, icon);
    if (pumpInMessages) PumpMessages();  // a real message box handles the window's messages
  }
  bool pumpInMessages = false;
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

using Kind = HeadlessHost::EventKind;

// A show whose three scene steps only leave a trace (and let the melt handle messages once, as
// the real one does after every move), so the loop and the stop logic can be watched quickly.
class WatchedShow : public SaverShow {
 public:
  using SaverShow::SaverShow;
  std::vector<int16_t> scenes;     // PresetIndex at each scene's first step
  std::vector<std::string> trace;  // the steps in the order they ran
  std::function<void()> onApply, onCycle;

 protected:
  void ApplySceneStep() override {
    scenes.push_back(settings_.PresetIndex);
    trace.push_back("apply");
    if (onApply) onApply();
  }
  void CycleColoursStep() override {
    trace.push_back("cycle");
    if (onCycle) onCycle();
  }
  void MeltTransitionStep() override {
    trace.push_back("melt");
    host_.loop.PumpMessages();
  }
};

// A watched show on a 32 x 24 headless screen with every call recorded in one log.
struct Rig {
  CallLog calls;
  RecordingHost host{32, 24, calls};
  RecordingSystem sys{calls};
  RecordingMusic music{calls};
  Settings settings;
  RenderParams params;
  RandomSource random;
  std::unique_ptr<WatchedShow> show;

  explicit Rig(char switchLetter = 'S', bool nt = true) {
    SetUpParams(params, 32, 24);
    sys.nt = nt;
    // Start-up hid the cursor with /s (display count 0 -> -1); an empty command line left it.
    sys.displayCount = switchLetter == 'S' ? -1 : 0;
    show = std::make_unique<WatchedShow>(host, host, sys, settings, params, &music, switchLetter, sys.displayCount, random);
    host.SetEvents(show.get());
  }
  // Runs the show until the program ends; returns whether it did.
  bool RunUntilEnd() {
    return EndsProgram([&] { show->Run(); });
  }
  // A key or button pressed on the window, delivered by the host's message pump; returns whether
  // the program ended.
  bool Deliver(Kind kind, int code) {
    host.Script({host.pumps, kind, code});
    return EndsProgram([&] { host.PumpMessages(); });
  }
  bool Press(int key) { return Deliver(Kind::Key, key); }
  bool Click(int button) { return Deliver(Kind::Mouse, button); }
};

// What the real steps can run with: a 32 x 24 screen, bands of 4 lines, an index palette.
struct RealSceneRig {
  CallLog calls;
  RecordingHost host{32, 24, calls};
  RecordingSystem sys{calls};
  Settings settings;
  RenderParams params;
  RandomSource random;
  RealSceneRig() {
    SetUpParams(params, 32, 24, 256, 4);
    params.OutsideFilter = {1, 0, 1, 1, 1, 1, 1, 0};  // not enabled: the scene writes only its id
    params.InsideFilter = {0, 0, 0, 0, 0, 0, 0, 0};
    settings.SelectionMode = 0;
    settings.PresetIndex = 0;
    settings.Depth = 30;
    settings.DepthRandom = 0;
    settings.CycleInterval = 3;
  }
};

}  // namespace tavrin::testing
