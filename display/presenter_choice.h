#pragma once
// Which presenter shows colour cycling's frames: the surfaces and a block copy per frame (the CPU
// path, every host has it), or a host's graphics card. Plain decisions over plain facts, so they
// are tested with tables; the Windows host gathers the facts (platform/win32/show/gpu_presenter.h).
//
// The rule: the card may take the frames only where that costs the process no more processor time
// than the CPU path. A software adapter draws every pixel on the processor anyway, so it means
// the CPU path at once. Names cannot tell the rest (a software rasteriser may report itself as a
// known graphics card with no software flag), so in "auto" the first frames run with each
// presenter in turn, the process's processor time per frame is measured, and the cheaper one keeps
// the rest of the show.
#include <cstdint>
#include <string_view>

namespace tavrin {

// TAVRIN_PRESENTER: "auto" (also when unset or not understood), "gpu" or "cpu".
enum class PresenterMode { Auto, Gpu, Cpu };
PresenterMode ParsePresenterMode(std::string_view text);
const char* PresenterModeName(PresenterMode mode);

enum class PresenterKind { Cpu, Gpu };
const char* PresenterKindName(PresenterKind kind);

// What the graphics adapter says of itself.
struct AdapterFacts {
  uint32_t VendorId = 0;
  uint32_t DeviceId = 0;
  bool SoftwareFlag = false;  // the system marks it as a software adapter
};
// The adapter draws on the processor: the software flag, or the system's basic render driver
// (vendor 0x1414, device 0x8c, which is also what the software rasteriser reports).
bool IsSoftwareAdapter(const AdapterFacts& adapter);

// What to do before anything is measured.
enum class PresenterPlan { Cpu, Gpu, Measure };
// `gpuReady`: a device was made on the adapter (false: no graphics at all, the CPU path).
PresenterPlan PlanPresenter(PresenterMode mode, bool gpuReady, const AdapterFacts& adapter);

// The cheaper of the two by measured processor time per frame (ms). The card wins only when it is
// clearly cheaper (by kGpuMargin of the CPU path's cost); a measurement that is not a number, or
// negative, never picks the card.
inline constexpr double kGpuMargin = 0.1;
PresenterKind CheaperPresenter(double cpuPathMsPerFrame, double gpuMsPerFrame);

// How long each presenter runs in the measurement: frames shown first and not counted (the first
// frames on a card build its pipeline), then at least `Frames` frames and `WallMs` of wall time
// counted (processor clocks may tick in steps of 15.6 ms, so a few frames would tell nothing).
struct TrialLength {
  int32_t WarmUpFrames = 2;
  int32_t Frames = 30;
  double WallMs = 600.0;
};

// The measurement over the first frames: the CPU path first, then the card, then the choice.
// Ask once before every frame, with the process's processor time and the wall clock at that
// moment; the frame before is charged to the presenter that showed it. The card's count ends
// early once it has used more processor time than the CPU path needs for all its counted frames
// (a software rasteriser gives that away in a frame or two).
class PresenterTrial {
 public:
  explicit PresenterTrial(TrialLength length = {}) : length_(length) {}
  PresenterKind Next(double cpuMs, double wallMs);
  // Forget an unfinished measurement's current step (a new run starts, a frame in between was not
  // shown by either): its counting starts again with the next frame.
  void Interrupt();
  bool Settled() const { return phase_ == Phase::Settled; }
  PresenterKind Choice() const { return choice_; }
  // Measured processor time per frame (ms); 0 until measured.
  double CpuPathMsPerFrame() const { return costMs_[0]; }
  double GpuMsPerFrame() const { return costMs_[1]; }

 private:
  enum class Phase { CpuWarmUp, CpuCount, GpuWarmUp, GpuCount, Settled };
  static PresenterKind KindOf(Phase phase);

  TrialLength length_;
  Phase phase_ = Phase::CpuWarmUp;
  bool started_ = false;  // a frame of this phase has been shown
  int32_t frames_ = 0;    // frames of this phase done
  double startCpuMs_ = 0, startWallMs_ = 0;
  double costMs_[2] = {0, 0};
  PresenterKind choice_ = PresenterKind::Cpu;
};

}  // namespace tavrin
