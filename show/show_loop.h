#pragma once
// The show window's logic (Tavrin_S) without any OS: starting the music, the scene loop with its
// four selection modes, the music timers, keys and buttons, StopShow and the unload with
// ShutdownShow. The platform layer owns the real window and calls in here.
//
// How a host drives it (the Windows layer, in this order):
//   1. create the window, size it to the screen at (0, 0), capture the desktop as its backdrop,
//      turn persistent drawing off                                   (the host's own work)
//   2. SaverShow show(host, host, sys, settings, params, music, switchLetter, cursorCount);
//      (the host's picture, window and clock as the seam, then its timers)
//      route the window's key-down, button-down and timer messages to show.OnKeyDown /
//      OnMouseDown / OnTimer (ShowEvents), and a close of the window to show.Unload()
//   3. show.Run():
//        StartMusic            music->MusicCdOpen + timers.SetTimerEnabled(2, true), or WAV/MP3
//        host.ShowSaverWindow  the window appears
//        the scene loop        selection modes 0, 1, 2, 3 never return; any other mode returns here,
//                              and the host keeps running its message loop until input ends the show
//   Every input reaches the show only from inside host.PumpMessages (or a message box), and a stop
//   that goes through ends in Unload: ShutdownShow (both stop flags set, host.CancelComputation,
//   then the grid, the lists and both images freed) and host.EndProgram(), which never returns.
//
// Seam calls of one scene, in order:
//   ApplyScenePreset  the band renderer: CreateSurface; per band the computation, PumpMessages,
//                     TransferLines, CopyToWindow, PumpMessages, Resting (and the wait); DeleteSurface
//   CycleColours      CreateSurface (ShowMessage when it fails); ShowMessage and DeleteSurface when
//                     the palette leaves no frames; else per frame Resting (WaitWhileResting while
//                     it is), TransferLines (or PixelsToOverwrite), SleepUntilMs (60 frames a second
//                     of the clock, 30 while PowerSaving), CopyToWindow, then PumpMessages after
//                     every 20th frame or when InputPending; DeleteSurface
//   MeltTransition    SecondsSinceMidnight (seed), ClientWidth/Height; per move CopyWithinWindow and
//                     PumpMessages; after every pass of 101 moves Resting (and the wait), SleepUntilMs
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "common/random.h"
#include "explore/view_history.h"
#include "formula/compute_context.h"
#include "image/render_params.h"
#include "music/music.h"
#include "show/dive_scene.h"
#include "show/show_host.h"
#include "startup/settings.h"
#include "startup/startup.h"

namespace tavrin {

struct ViewPalettes;

// What the show does to the system besides drawing (and IsNtPlatform, from PlatformFamily).
// Windows passes the real calls; tests record.
class SystemCalls : public PlatformFamily {
 public:
  // ShowCursor(show): raises the cursor's display count when `show`, lowers it otherwise;
  // returns the new count.
  virtual int32_t ShowCursor(bool show) = 0;
  // SystemParametersInfoA(action, uiParam, no pvParam, fWinIni 0).
  virtual void SystemParametersInfo(uint32_t action, uint32_t uiParam) = 0;
  // The Windows 95/98/Me screen-saver password check for the show window (a dialog when a
  // password is set): true when the show may end. A check that cannot be made at all (the
  // system's function cannot be loaded) should say true, or the show could never end.
  virtual bool VerifyScreenSavePwd() = 0;
};

inline constexpr uint32_t kSpiSetScreenSaveActive = 17;
inline constexpr uint32_t kSpiSetScreenSaverRunning = 97;

inline constexpr int kKeyLeft = 37;
inline constexpr int kKeyRight = 39;

// The last three characters of the music file's name, upper-cased (the whole name when shorter).
std::string MusicFileEnding(const std::string& bgmFile);

// Entries 0..high of `a` become 0..high; then every position i in 0..high is swapped with
// j = floor(r * (high - low + 1) + low), a fresh r for each i. Every position draws from the whole
// range, so the orders are not all equally likely; that is the order the show uses.
// An index outside `a` is a Subscript error.
void ShuffleWith(std::span<int32_t> a, int32_t high, int32_t low, const std::function<double()>& nextRandom);
// Seeds `random` from the time of day first.
void Shuffle(std::span<int32_t> a, int32_t high, int32_t low, RandomSource& random, float secondsSinceMidnight);

// Tells the system that no screen saver runs any more, which gives the system keys (task switching,
// Ctrl+Alt+Del) back on Windows 95/98/Me: SystemParametersInfo(SPI_SETSCREENSAVERRUNNING, 0).
void GiveSystemKeysBack(SystemCalls& sys);

// Sets both stop flags, stops running computations, frees the grid, empties the two filter lists
// and frees both images.
void ShutdownShow(RenderParams& params, ShowEventLoop& loop);


class SaverShow : public ShowEvents {
 public:
  // Every reference must outlive the object. `music` may be null (no music module): music
  // operations are then left out, and a CD watch tick turns its timer off. `switchLetter` is the
  // upper-cased switch letter of the command line ('S' for /s, 0 for an empty command line);
  // `cursorCount` what start-up's ShowCursor call returned (0 when it made none).
  SaverShow(ShowSeam host, ShowTimers& timers, SystemCalls& sys, Settings& settings, RenderParams& params,
            ShowMusic* music, char switchLetter, int32_t cursorCount, RandomSource& random = ProcessRandom());
  ~SaverShow() override = default;

  // The load handler from the music on: StartMusic, host.ShowSaverWindow, RunSceneLoop.
  // When the parameters hold no grid for the screen (it did not fit in memory), the system is put
  // back first (so the cursor shows), then the drawing buffer's failure message for the screen's
  // size appears, and the show ends. An error that gets this far ends the show too, silently.
  void Run();
  void StartMusic();
  // Selection modes 0 to 3 loop for ever (the program ends from inside); others return.
  void RunSceneLoop();
  // One scene: ApplyScenePreset, CycleColours, MeltTransition, each ended by its own errors only.
  // After a new screen size the scene starts at that size, and one cut short by it leaves out its
  // remaining steps.
  void RunScene();

  // ShowEvents: the window's handlers.
  void OnKeyDown(int keyCode) override;
  void OnMouseDown(int button) override;
  void OnTimer(int timerId) override;
  void OnClose() override { Unload(); }

  // Ends the show unless the password check refuses; on success it never returns. A stop that
  // comes while the password check is open (a click on another monitor's window) does nothing.
  void StopShow();
  // Where every end of the show goes (a stop that went through, the window closed, the session
  // ending, no memory for the screen, an error): PutSystemBack, ShutdownShow, then
  // host.EndProgram(), which does not return.
  void Unload();
  // What a running saver changed, put back: the music closed, the system keys given back, the
  // cursor shown again, the system's screen saver kept on. Runs once; later calls do nothing.
  void PutSystemBack();

  // The screen now has this size (a host calls it from a pump, or from its handling of messages
  // while a band computes). The running step ends at its next look at the stop flag (a computing
  // band is abandoned, cycling and the melt end at once), the rest of the scene is left out, and
  // the next scene is drawn at the new size.
  void OnScreenResized(int32_t width, int32_t height);
  bool ResizePending() const { return pendingSize_.has_value(); }

  int32_t CursorCount() const { return cursorCount_; }
  // What the last dive scene did (frames, late keys, depth), for tests and measurements.
  const DiveReport& LastDive() const { return lastDive_; }

  // Explore hands every view it is about to draw to `keeper` (the history folder); without one
  // (the preview) views are kept nowhere. The keeper must outlive the show.
  void KeepExploredViews(ViewKeeper* keeper) { viewKeeper_ = keeper; }
  // The user's palettes folder (explore/palette_folder.h), read when Explore starts: its palettes
  // colour explored views beside the parameter file's own. Without one, the file's palette only.
  void UsePaletteFolder(std::filesystem::path folder) { paletteFolder_ = std::move(folder); }

 protected:
  // The three scene steps; tests replace them to watch the loop. In Explore the first finds the
  // next view of the sequence, hands it to the keeper and draws it; otherwise it draws the scene
  // settings.PresetIndex names.
  virtual void ApplySceneStep();
  virtual void CycleColoursStep();
  virtual void MeltTransitionStep();
  // A running computation's result is no longer wanted; a host that can let it go without waiting
  // for it is told so here. By default the computation simply finishes.
  virtual void AbandonComputation() {}
  // What a dive scene does, for fronts that keep a log: `event` "start" (with the pace), "depth"
  // (once a second of the show's clock: halvings and the view's width) or "end" (frames,
  // halvings, late keys, slowest speed, whether a key failed); `figures` as name=value pairs.
  virtual void DiveLog(const char* /*event*/, const std::string& /*figures*/) {}

  ShowSeam host_;
  ShowTimers& timers_;
  SystemCalls& sys_;
  Settings& settings_;
  RenderParams& params_;
  ShowMusic* music_;
  RandomSource& random_;
  // How the show computes, made once from the environment (formula/compute_context.h).
  const ComputeContext compute_ = ComputeContextFromEnvironment();
  // Explore's sequence (explore/explore_random.h), set when the loop runs Explore: its seed, and
  // the index of the next view. (Its header stays out of here: Xlib's macros clash with it.)
  std::optional<uint64_t> exploreSeed_;
  uint64_t exploreNext_ = 0;
  // Whether the scene step dives instead of drawing a still picture (Explore with the dive on).
  bool DivesNow() const { return exploreSeed_.has_value() && settings_.Dive != 0; }

 private:
  // Explore's scene step: FindView on a computation of the host, the keeper, ApplyView, the render.
  void ExploreSceneStep();
  // The dive in place of the still picture and its cycling (Settings::Dive, in Explore).
  void DiveSceneStep();
  // The sequence's next view, handed to the keeper when `keep`; nothing when a new size came
  // meanwhile.
  // `formulas`, when given, names the formulas the view may take (a show style that needs some).
  std::optional<ExploreView> FindExploredView(bool keep, bool (*formulas)(uint8_t) = nullptr);
  void RunLoadHandler();
  // One music operation, left out without a music module; a failure is skipped.
  void RunMusic(void (ShowMusic::*operation)());

  char switchLetter_;
  int32_t cursorCount_;
  bool systemPutBack_ = false;
  bool checkingPassword_ = false;
  std::optional<std::pair<int32_t, int32_t>> pendingSize_;
  ViewKeeper* viewKeeper_ = nullptr;
  std::filesystem::path paletteFolder_;
  // Explore's palettes: the parameter file's own as loaded and the folder's, read once per show.
  std::shared_ptr<ViewPalettes> palettes_;
  std::vector<std::string> paletteNames_;
  bool diveShown_ = false;  // this scene was a dive: no cycling step after it
  DiveReport lastDive_;
  BackgroundDiveKeys* activeDiveKeys_ = nullptr;  // while a dive runs
};

// What a show with no system to change passes: no cursor, no system parameters, no password.
class NoSystemCalls : public SystemCalls {
 public:
  int32_t ShowCursor(bool) override { return 0; }
  void SystemParametersInfo(uint32_t, uint32_t) override {}
  bool VerifyScreenSavePwd() override { return true; }
  bool IsNtPlatform() override { return true; }
};

}  // namespace tavrin
