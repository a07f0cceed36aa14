#include "show/show_loop.h"

#include <array>

#include "common/errors.h"
#include "common/numeric.h"
#include "show/dib_buffer.h"
#include "show/scene_presets.h"
#include "show/scene_transitions.h"

namespace tavrin {

std::string MusicFileEnding(const std::string& bgmFile) {
  std::string ending = bgmFile.size() > 3 ? bgmFile.substr(bgmFile.size() - 3) : bgmFile;
  for (char& c : ending) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return ending;
}

void Swap_long(int32_t& a, int32_t& b) {
  const int32_t t = a;
  a = b;
  b = t;
}

void ShuffleWith(std::span<int32_t> a, int32_t high, int32_t low, const std::function<double()>& nextRandom) {
  auto at = [&](int64_t i) -> int32_t& {
    if (i < 0 || static_cast<uint64_t>(i) >= a.size()) Raise(ErrorKind::Subscript, "shuffle index outside the array");
    return a[static_cast<size_t>(i)];
  };
  for (int32_t i = 0; i <= high; ++i) at(i) = i;
  const double span = static_cast<double>(high) - static_cast<double>(low) + 1.0;
  for (int32_t i = 0; i <= high; ++i) {
    const int32_t j = ToInt32(Floor(nextRandom() * span + static_cast<double>(low)));
    Swap_long(at(j), at(i));
  }
}

void Shuffle(std::span<int32_t> a, int32_t high, int32_t low, RandomSource& random, float secondsSinceMidnight) {
  random.SeedFromTimeOfDay(secondsSinceMidnight);
  ShuffleWith(a, high, low, [&random] { return random.Next(); });
}

void AllowSystemKeys(SystemCalls& sys, bool allow) {
  sys.SystemParametersInfo(kSpiSetScreenSaverRunning, allow ? 0u : 0xFFFFFFFFu);
}

void ShutdownShow(RenderParams& params, ShowHost& host) {
  params.RenderAborted = true;
  params.StopRequested = true;
  // Workers computing a band write into the grid: they must be gone before it is freed.
  host.CancelComputation();
  params.Grid.Free();
  params.InsideFilters = {};
  params.OutsideFilters = {};
  FreeDibImage(params.ScreenDib);
  FreeDibImage(params.BandDib);
}

SaverShow::SaverShow(ShowHost& host, SystemCalls& sys, Settings& settings, RenderParams& params, ShowMusic* music,
                     char switchLetter, int32_t cursorCount, RandomSource& random)
    : host_(host),
      sys_(sys),
      settings_(settings),
      params_(params),
      music_(music),
      random_(random),
      switchLetter_(switchLetter),
      cursorCount_(cursorCount) {}

void SaverShow::Run() {
  // Without a grid and images for a screen there is nothing the show could draw: the screen was
  // too large for memory. Say so in the drawing buffer's own words, then end.
  const int32_t width = host_.ScreenWidth(), height = host_.ScreenHeight();
  if (!params_.Grid.Allocated() && width > 0 && height > 0) {
    SkipOnError([&] { host_.ShowMessage(DibFailureMessage(width, height), MessageIcon::Exclamation); });
    Unload();
  }
  StartMusic();
  SkipOnError([&] { host_.ShowSaverWindow(); });
  RunSceneLoop();
}

void SaverShow::StartMusic() {
  // Each statement on its own: a music operation that fails leaves the rest going.
  if (settings_.BgmKind == 1) {
    SkipOnError([&] {
      if (music_ != nullptr) music_->MusicCdOpen();
    });
    SkipOnError([&] { host_.SetTimerEnabled(kTimerCdWatch, true); });
  } else if (settings_.BgmKind == 2) {
    const std::string ending = MusicFileEnding(settings_.BgmFile);
    if (ending == "WAV") {
      SkipOnError([&] {
        if (music_ != nullptr) music_->MusicWavStart();
      });
    }
    if (ending == "MP3") {
      SkipOnError([&] {
        if (music_ != nullptr) music_->MusicFileOpen();
      });
      SkipOnError([&] { host_.SetTimerEnabled(kTimerMp3Watch, true); });
    }
  }
}

void SaverShow::RunSceneLoop() {
  switch (settings_.SelectionMode) {
    case 0:  // the chosen scene, again and again
      for (;;) RunScene();
    case 1:  // one random scene for the whole show
      SkipOnError([&] {
        random_.SeedFromTimeOfDay(host_.SecondsSinceMidnight());
        settings_.PresetIndex = ToInt16(Floor(random_.Next() * kSceneCount));
      });
      for (;;) RunScene();
    case 2: {  // all scenes, each once per run of 14, a new order for every run
      std::array<int32_t, kSceneCount> sceneOrder{};
      auto reshuffle = [&] {
        SkipOnError([&] { Shuffle(sceneOrder, kSceneCount - 1, 0, random_, host_.SecondsSinceMidnight()); });
      };
      reshuffle();
      size_t i = 0;
      for (;;) {
        settings_.PresetIndex = static_cast<int16_t>(static_cast<uint16_t>(sceneOrder[i] & 0xFFFF));
        RunScene();
        if (++i >= sceneOrder.size()) {
          reshuffle();
          i = 0;
        }
      }
    }
    default:  // no scene: the captured screen stays until input ends the show
      return;
  }
}

void SaverShow::RunScene() {
  // An error ends only the step it happened in; the scene goes on with the next step.
  SkipOnError([&] { ApplySceneStep(); });
  SkipOnError([&] { CycleColoursStep(); });
  SkipOnError([&] { MeltTransitionStep(); });
}

void SaverShow::ApplySceneStep() { ApplyScenePreset(params_, settings_, random_, host_); }
void SaverShow::CycleColoursStep() { CycleColours(params_, int32_t{settings_.CycleInterval} + 1, host_); }
void SaverShow::MeltTransitionStep() { MeltTransition(host_, random_); }

void SaverShow::OnKeyDown(int keyCode) {
  if (settings_.BgmKind == 1) {
    if (keyCode == kKeyLeft) {
      SkipOnError([&] {
        if (music_ != nullptr) music_->MusicCdPrevTrack();
      });
    } else if (keyCode == kKeyRight) {
      SkipOnError([&] {
        if (music_ != nullptr) music_->MusicCdNextTrack();
      });
    } else {
      StopShow();
    }
    return;
  }
  StopShow();
}

void SaverShow::OnMouseDown(int /*button*/) { StopShow(); }

void SaverShow::OnTimer(int timerId) {
  if (timerId == kTimerMp3Watch) {
    SkipOnError([&] {
      if (music_ != nullptr) music_->MusicFileWatch();
    });
  } else if (timerId == kTimerCdWatch) {
    SkipOnError([&] {
      if (music_ != nullptr) music_->MusicCdWatch();
    });
    SkipOnError([&] { host_.SetTimerEnabled(kTimerCdWatch, music_ != nullptr && music_->CdWatchActive()); });
  }
}

void SaverShow::StopShow() {
  const bool withS = switchLetter_ == 'S';

  // 1. The system's password check, only where the system has one for savers (95/98/Me).
  if (withS && !sys_.IsNtPlatform()) {
    SkipOnError([&] { cursorCount_ = sys_.ShowCursor(cursorCount_ != 0); });
    // A check that cannot run at all must not keep the show from ever ending.
    bool mayEnd = true;
    SkipOnError([&] { mayEnd = sys_.VerifyScreenSavePwd(); });
    if (!mayEnd) {
      SkipOnError([&] { cursorCount_ = sys_.ShowCursor(false); });
      return;  // the show goes on as if nothing had happened
    }
  }

  // 2. The CD, only while its watch still runs.
  if (host_.TimerEnabled(kTimerCdWatch)) {
    SkipOnError([&] { host_.SetTimerEnabled(kTimerCdWatch, false); });
    SkipOnError([&] {
      if (music_ != nullptr) music_->MusicCdClose();
    });
  }

  // 3. The music file.
  if (settings_.BgmKind == 2) {
    const std::string ending = MusicFileEnding(settings_.BgmFile);
    if (ending == "WAV") {
      SkipOnError([&] {
        if (music_ != nullptr) music_->MusicWavStop();
      });
    }
    if (ending == "MP3") {
      SkipOnError([&] {
        if (music_ != nullptr) music_->MusicFileClose();
      });
    }
  }

  // 4. Give the system keys back and restore the cursor start-up hid.
  if (withS) {
    SkipOnError([&] { AllowSystemKeys(sys_, true); });
    SkipOnError([&] { cursorCount_ = sys_.ShowCursor(cursorCount_ != 0); });
  }

  // 5. Keep the system's screen saver switched on (not written to the profile).
  SkipOnError([&] { sys_.SystemParametersInfo(kSpiSetScreenSaveActive, 1); });

  // 6. Unload.
  Unload();
}

void SaverShow::Unload() {
  ShutdownShow(params_, host_);
  host_.EndProgram();
}

}  // namespace tavrin
