#pragma once
// The real show loop (SaverShow over the headless host) for the fuzz targets, kept quick: a tiny
// screen, the iteration limit and formula 27's exponent capped, a few cycling frames, and a budget
// of message pumps after which the run stops wherever it is. A scripted key or button ends the show
// the way a user would; the run must then have given back every surface it made.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "image/builtin_params.h"
#include "image/filters.h"
#include "image/param_file.h"
#include "image/render_params.h"
#include "platform/headless/headless_host.h"
#include "show/band_renderer.h"
#include "show/scene_presets.h"
#include "show/scene_transitions.h"
#include "show/show_loop.h"
#include "tests/support/quiet_show.h"

namespace tavrin::fuzz {

inline constexpr double kMaxIterations = 48;   // the depth setting reaches 200, scene 13 has 700
inline constexpr double kMaxExponent = 48;     // formula 27 takes its exponent from P1Re, unbounded
inline constexpr int32_t kMaxCycleFrames = 6;  // the show runs CycleInterval + 1 frames
inline constexpr long kPumpBudget = 160;       // the melt alone pumps 101 times per pass

// Thrown when the run has used up its pumps; not an error, so the show's handlers let it pass.
struct PumpBudgetSpent {};

class BudgetHost : public HeadlessHost {
 public:
  BudgetHost(int32_t width, int32_t height) : HeadlessHost(width, height) {}
  void PumpMessages() override {
    if (pumps >= kPumpBudget) throw PumpBudgetSpent{};
    HeadlessHost::PumpMessages();
  }
};

using testing::QuietMusic;
using testing::QuietSystem;

// The show's own steps, with the work capped after the scene is prepared.
class CappedShow : public SaverShow {
 public:
  using SaverShow::SaverShow;

 protected:
  void ApplySceneStep() override {
    PrepareScene(params_, settings_, random_);
    if (params_.MaxIter > kMaxIterations) params_.MaxIter = kMaxIterations;  // NaN stays NaN
    if (params_.P1Re > kMaxExponent) params_.P1Re = kMaxExponent;
    RenderImage(params_, host_, compute_);
  }
  void CycleColoursStep() override {
    CycleColours(params_, std::min(int32_t{settings_.CycleInterval} + 1, kMaxCycleFrames), host_, compute_);
  }
};

// The built-in parameters with their palette cut to the first 256 entries: the same file up to
// there, quicker to load and to cycle than its 65536 entries, for targets that fuzz something else.
inline void LoadShortBuiltinParams(RenderParams& params, int32_t width, int32_t height) {
  static const std::vector<uint8_t> bytes = [] {
    const std::span<const uint8_t> builtin = BuiltinParamFile();
    std::vector<uint8_t> b(builtin.begin(), builtin.begin() + kParamPaletteOffset + 3 * 256);
    const uint8_t count[4] = {0, 1, 0, 0};  // 256, little-endian
    std::copy(count, count + 4, b.begin() + kParamHeaderSize);
    return b;
  }();
  if (ParseParamBytes(params, bytes)) Broken("the built-in parameters");
  AllocateForScreen(params, width, height);
}

// Everything of one run that the fuzz input chooses besides the parameters and the settings.
struct ShowChoices {
  char switchLetter = 'S';
  bool nt = true;
  bool passwordOk = true;
  bool cdWatchActive = true;
  bool withMusic = true;
  long inputAtPump = 0;
  int inputKind = 0;  // 0 a key, 1 the left arrow, 2 the right arrow, 3 a mouse button
};

inline ShowChoices TakeShowChoices(FuzzInput& in) {
  ShowChoices c;
  c.switchLetter = in.Flag() ? 'S' : 0;
  c.nt = in.Flag();
  c.passwordOk = in.Range(0, 3) != 0;
  c.cdWatchActive = in.Flag();
  c.withMusic = in.Range(0, 3) != 0;
  c.inputAtPump = in.Range(0, kPumpBudget);
  c.inputKind = static_cast<int>(in.Range(0, 3));
  return c;
}

// Runs the show until it ends, or until its pumps are used up. Every surface must be back.
inline void RunShow(RenderParams& params, Settings& settings, BudgetHost& host, const ShowChoices& c) {
  QuietSystem sys;
  sys.nt = c.nt;
  sys.passwordOk = c.passwordOk;
  QuietMusic music;
  music.cdWatchActive = c.cdWatchActive;
  RandomSource random;
  CappedShow show(host, host, sys, settings, params, c.withMusic ? &music : nullptr, c.switchLetter,
                  c.switchLetter == 'S' ? -1 : 0, random);
  host.SetEvents(&show);
  host.SetTimersFireOnClock(true);
  using Kind = HeadlessHost::EventKind;
  static constexpr int kCodes[] = {'X', kKeyLeft, kKeyRight, 1};
  const Kind kind = c.inputKind == 3 ? Kind::Mouse : Kind::Key;
  host.Script({c.inputAtPump, kind, kCodes[c.inputKind]});
  host.Script({c.inputAtPump + 1, Kind::Mouse, 2});  // an arrow alone does not end a show with CD music
  try {
    show.Run();
    // Selection modes other than 0 to 3 return with the window showing: input ends it then.
    show.OnMouseDown(1);
  } catch (const ProgramEnded&) {
  } catch (const PumpBudgetSpent&) {
  }
  if (host.LiveSurfaces() != 0) Broken("a surface was not given back");
}

}  // namespace tavrin::fuzz
