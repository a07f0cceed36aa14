#include "show/show_loop.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <utility>

#include "common/errors.h"
#include "common/numeric.h"
#include "explore/explore_random.h"
#include "explore/explorer.h"
#include "explore/palette_folder.h"
#include "explore/view.h"
#include "show/band_renderer.h"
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

void ShuffleWith(std::span<int32_t> a, int32_t high, int32_t low, const std::function<double()>& nextRandom) {
  auto at = [&](int64_t i) -> int32_t& {
    if (i < 0 || static_cast<uint64_t>(i) >= a.size()) Raise(ErrorKind::Subscript, "shuffle index outside the array");
    return a[static_cast<size_t>(i)];
  };
  for (int32_t i = 0; i <= high; ++i) at(i) = i;
  const double span = static_cast<double>(high) - static_cast<double>(low) + 1.0;
  for (int32_t i = 0; i <= high; ++i) {
    const int32_t j = ToInt32(Floor(nextRandom() * span + static_cast<double>(low)));
    std::swap(at(j), at(i));
  }
}

void Shuffle(std::span<int32_t> a, int32_t high, int32_t low, RandomSource& random, float secondsSinceMidnight) {
  random.SeedFromTimeOfDay(secondsSinceMidnight);
  ShuffleWith(a, high, low, [&random] { return random.Next(); });
}

void GiveSystemKeysBack(SystemCalls& sys) { sys.SystemParametersInfo(kSpiSetScreenSaverRunning, 0); }

void ShutdownShow(RenderParams& params, ShowEventLoop& loop) {
  params.RenderAborted = true;
  params.StopRequested = true;
  // Workers computing a band write into the grid: they must be gone before it is freed.
  loop.CancelComputation();
  params.Grid.Free();
  params.InsideFilters = {};
  params.OutsideFilters = {};
  FreeDibImage(params.ScreenDib);
  FreeDibImage(params.BandDib);
  params.Cycling = {};
}

SaverShow::SaverShow(ShowSeam host, ShowTimers& timers, SystemCalls& sys, Settings& settings, RenderParams& params,
                     ShowMusic* music, char switchLetter, int32_t cursorCount, RandomSource& random)
    : host_(host),
      timers_(timers),
      sys_(sys),
      settings_(settings),
      params_(params),
      music_(music),
      random_(random),
      switchLetter_(switchLetter),
      cursorCount_(cursorCount) {}

void SaverShow::Run() {
  // Every step below skips its own errors; one that still gets here ends the show through the
  // same door as any other end.
  try {
    RunLoadHandler();
  } catch (const std::exception&) {
    Unload();
  }
}

void SaverShow::RunLoadHandler() {
  // Without a grid and images for a screen there is nothing the show could draw: the screen was
  // too large for memory. Say so in the drawing buffer's own words, with the system (and the
  // cursor) given back first, then end.
  const int32_t width = host_.surface.ScreenWidth(), height = host_.surface.ScreenHeight();
  if (!params_.Grid.Allocated() && width > 0 && height > 0) {
    PutSystemBack();
    SkipOnError([&] { host_.loop.ShowMessage(DibFailureMessage(width, height), MessageIcon::Exclamation); });
    Unload();
  }
  StartMusic();
  SkipOnError([&] { host_.loop.ShowSaverWindow(); });
  RunSceneLoop();
}

void SaverShow::RunMusic(void (ShowMusic::*operation)()) {
  SkipOnError([&] {
    if (music_ != nullptr) (music_->*operation)();
  });
}

void SaverShow::StartMusic() {
  // Each statement on its own: a music operation that fails leaves the rest going.
  if (settings_.BgmKind == 1) {
    RunMusic(&ShowMusic::MusicCdOpen);
    SkipOnError([&] { timers_.SetTimerEnabled(kTimerCdWatch, true); });
  } else if (settings_.BgmKind == 2) {
    const std::string ending = MusicFileEnding(settings_.BgmFile);
    if (ending == "WAV") {
      RunMusic(&ShowMusic::MusicWavStart);
    }
    if (ending == "MP3") {
      RunMusic(&ShowMusic::MusicFileOpen);
      SkipOnError([&] { timers_.SetTimerEnabled(kTimerMp3Watch, true); });
    }
  }
}

void SaverShow::RunSceneLoop() {
  switch (settings_.SelectionMode) {
    case kModeChosenScene:
      for (;;) RunScene();
    case kModeRandomScene:
      SkipOnError([&] {
        random_.SeedFromTimeOfDay(host_.clock.SecondsSinceMidnight());
        settings_.PresetIndex = ToInt16(Floor(random_.Next() * kSceneCount));
      });
      for (;;) RunScene();
    case kModeShuffled: {  // each scene once per run of 14, a new order for every run
      std::array<int32_t, kSceneCount> sceneOrder{};
      auto reshuffle = [&] {
        SkipOnError([&] { Shuffle(sceneOrder, kSceneCount - 1, 0, random_, host_.clock.SecondsSinceMidnight()); });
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
    case kModeExplore: {
      // One sequence for the show, from the time of day like the other modes' draws: every scene
      // is the sequence's next view, so none repeats within a show.
      uint64_t seed = 0;
      SkipOnError([&] {
        random_.SeedFromTimeOfDay(host_.clock.SecondsSinceMidnight());
        seed = static_cast<uint64_t>(random_.Next() * 9007199254740992.0);  // the draw's 53 bits
      });
      exploreSeed_ = seed;
      exploreNext_ = 0;
      // The file's own palette always; the imported ones when the folder reads.
      palettes_ = std::make_shared<ViewPalettes>();
      palettes_->File = params_.Palette;
      SkipOnError([&] {
        std::vector<NamedPalette> imported = ReadPaletteFolder(paletteFolder_).Palettes;
        paletteNames_ = PaletteNames(imported);
        palettes_->Imported = std::move(imported);
      });
      for (;;) RunScene();
    }
    default:  // no scene: the captured screen stays until input ends the show
      return;
  }
}

void SaverShow::RunScene() {
  // A new screen size first: the scene is drawn at the screen's size.
  if (pendingSize_) {
    const auto size = *pendingSize_;
    pendingSize_.reset();
    SkipOnError([&] { AllocateForScreen(params_, size.first, size.second); });
  }
  // An error ends only the step it happened in; the scene goes on with the next step. A step cut
  // short by a new size leaves the rest of the scene out: its picture is unfinished or too small.
  SkipOnError([&] { ApplySceneStep(); });
  if (!pendingSize_) SkipOnError([&] { CycleColoursStep(); });
  if (!pendingSize_) SkipOnError([&] { MeltTransitionStep(); });
}

void SaverShow::ApplySceneStep() {
  diveShown_ = false;
  if (DivesNow()) {
    DiveSceneStep();
    return;
  }
  if (exploreSeed_) {
    ExploreSceneStep();
    return;
  }
  ApplyScenePreset(params_, settings_, random_, host_, compute_);
}

std::optional<ExploreView> SaverShow::FindExploredView(bool keep, bool (*formulas)(uint8_t)) {
  // The view for pictures of the grid's shape (the probes take only its aspect), found from the
  // parameters as the previous scene left them, as tavrin-render --explore does: the same seed
  // gives the show's sequence of views there too.
  ExploreOptions options;
  if (params_.ScreenWidth > 0 && params_.ScreenHeight > 0) {
    options.PictureWidth = params_.ScreenWidth;
    options.PictureHeight = params_.ScreenHeight;
  }
  options.FormulaAllowed = formulas;
  const uint64_t seed = ExploreSequence(*exploreSeed_).SeedOf(exploreNext_++);
  // The probes are coloured with the file's palette, whatever the last view took.
  params_.Palette = palettes_->File;
  options.Palettes = paletteNames_;
  std::optional<ExploreView> view;
  // Some tens of milliseconds of probes: on the host's computation, so the window keeps answering.
  RunOnHost(host_.loop, compute_, [&](const ComputeContext& ctx) {
    options.Compute.Engine = ctx;
    view = FindView(params_, seed, options);
  });
  // A new size during the search: the next scene starts at that size with the next view.
  if (!view || pendingSize_) return std::nullopt;
  if (keep && viewKeeper_ != nullptr) viewKeeper_->Keep(*view);
  return view;
}

void SaverShow::ExploreSceneStep() {
  const std::optional<ExploreView> view = FindExploredView(true);
  if (!view) return;
  ApplyView(*view, params_, *palettes_);
  RenderImage(params_, host_, compute_);
}

void SaverShow::DiveSceneStep() {
  // A dive keeps its detail at every depth only towards a boundary point it can refine
  // (dive/dive_plan.h), so the explorer is asked for those formulas only.
  const std::optional<ExploreView> view = FindExploredView(false, DiveFindsBoundary);
  if (!view) return;
  if (viewKeeper_ != nullptr) viewKeeper_->Keep(*view);
  // The still picture's parameters too, so what follows the dive (the melt, a kept view) sees the
  // explored view.
  ApplyView(*view, params_, *palettes_);
  const ScreenSize keySize = DiveKeySize(params_.ScreenWidth, params_.ScreenHeight);
  DivePlan plan;
  RunOnHost(host_.loop, compute_, [&](const ComputeContext&) { plan = PlanDive(*view, keySize.ScreenWidth); });
  const RenderParams look = DiveLookOf(params_);
  BackgroundDiveKeys keys([&](int32_t index, const std::atomic<bool>& cancel) {
    return RenderDiveKey(plan, look, index, keySize, compute_.WithCancel(cancel));
  });
  // The program may end from inside the dive (a key): Unload stops the key thread first.
  activeDiveKeys_ = &keys;
  struct Forget {
    BackgroundDiveKeys*& active;
    ~Forget() { active = nullptr; }
  } forget{activeDiveKeys_};
  DiveRunSettings run;
  run.SecondsPerHalving = DiveSecondsPerHalving(settings_.DivePace);
  run.Compute = compute_;
  // As long as the still scene's cycling would run.
  run.Seconds = (int32_t{settings_.CycleInterval} + 1) / std::max(host_.clock.CycleFramesPerSecond(), 1.0);
  char figures[200];
  std::snprintf(figures, sizeof figures, "pace=%d seconds_per_halving=%.3f", static_cast<int>(settings_.DivePace),
                run.SecondsPerHalving);
  DiveLog("start", figures);
  run.EverySecond = [this, &plan](double depth) {
    char halvings[40];
    std::snprintf(halvings, sizeof halvings, "halvings=%.3f width=", depth);
    DiveLog("depth", halvings + DiveWidthAt(plan, depth));
  };
  lastDive_ = RunDive(params_, host_, keys, plan, run, [this] { return pendingSize_.has_value(); });
  diveShown_ = true;
  const DiveReport& r = lastDive_;
  std::snprintf(figures, sizeof figures, "frames=%ld halvings=%.3f late_keys=%ld slowest=%.3f key_failed=%d",
                static_cast<long>(r.Frames), r.Depth, static_cast<long>(r.LateKeys), r.SlowestSpeed,
                r.KeyFailed ? 1 : 0);
  DiveLog("end", figures);
}

void SaverShow::CycleColoursStep() {
  if (diveShown_) return;  // the dive cycled its colours as it went
  CycleColours(params_, int32_t{settings_.CycleInterval} + 1, host_, compute_);
}
void SaverShow::MeltTransitionStep() {
  MeltTransition(host_, random_, [this] { return pendingSize_.has_value(); });
}

void SaverShow::OnScreenResized(int32_t width, int32_t height) {
  pendingSize_ = std::make_pair(width, height);
  params_.StopRequested = true;
  AbandonComputation();
}

void SaverShow::OnKeyDown(int keyCode) {
  if (settings_.BgmKind == 1) {
    if (keyCode == kKeyLeft) {
      RunMusic(&ShowMusic::MusicCdPrevTrack);
    } else if (keyCode == kKeyRight) {
      RunMusic(&ShowMusic::MusicCdNextTrack);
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
    RunMusic(&ShowMusic::MusicFileWatch);
  } else if (timerId == kTimerCdWatch) {
    RunMusic(&ShowMusic::MusicCdWatch);
    SkipOnError([&] { timers_.SetTimerEnabled(kTimerCdWatch, music_ != nullptr && music_->CdWatchActive()); });
  }
}

void SaverShow::StopShow() {
  // The password dialog handles messages: a click on another window of the show lands here again.
  if (checkingPassword_) return;

  // 1. The system's password check, only where the system has one for savers (95/98/Me).
  if (switchLetter_ == 'S' && !sys_.IsNtPlatform()) {
    SkipOnError([&] { cursorCount_ = sys_.ShowCursor(cursorCount_ != 0); });
    // A check that cannot run at all must not keep the show from ever ending.
    bool mayEnd = true;
    checkingPassword_ = true;
    SkipOnError([&] { mayEnd = sys_.VerifyScreenSavePwd(); });
    checkingPassword_ = false;
    if (!mayEnd) {
      SkipOnError([&] { cursorCount_ = sys_.ShowCursor(false); });
      return;  // the show goes on as if nothing had happened
    }
  }
  Unload();
}

void SaverShow::PutSystemBack() {
  if (systemPutBack_) return;
  systemPutBack_ = true;

  // The CD, only while its watch still runs.
  if (timers_.TimerEnabled(kTimerCdWatch)) {
    SkipOnError([&] { timers_.SetTimerEnabled(kTimerCdWatch, false); });
    RunMusic(&ShowMusic::MusicCdClose);
  }

  // The music file.
  if (settings_.BgmKind == 2) {
    const std::string ending = MusicFileEnding(settings_.BgmFile);
    if (ending == "WAV") {
      RunMusic(&ShowMusic::MusicWavStop);
    }
    if (ending == "MP3") {
      RunMusic(&ShowMusic::MusicFileClose);
    }
  }

  // Give the system keys back and restore the cursor start-up hid.
  if (switchLetter_ == 'S') {
    SkipOnError([&] { GiveSystemKeysBack(sys_); });
    SkipOnError([&] { cursorCount_ = sys_.ShowCursor(cursorCount_ != 0); });
  }

  // Keep the system's screen saver switched on (not written to the profile).
  SkipOnError([&] { sys_.SystemParametersInfo(kSpiSetScreenSaveActive, 1); });
}

void SaverShow::Unload() {
  PutSystemBack();
  if (activeDiveKeys_ != nullptr) activeDiveKeys_->Stop();
  ShutdownShow(params_, host_.loop);
  host_.loop.EndProgram();
}

}  // namespace tavrin
