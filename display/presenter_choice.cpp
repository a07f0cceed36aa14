/*
 * Decides who shows the frames, by rule where the setting and the adapter's facts settle it and by
 * timing otherwise. PlanPresenter gives the rule's answer; PresenterTrial::Next walks its phases
 * in enum order, stores one cost per presenter and lets CheaperPresenter compare them. The frame
 * count and start clocks belong to the current phase and restart with it.
 */
#include "display/presenter_choice.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace tavrin {

PresenterMode ParsePresenterMode(std::string_view text) {
  std::string lower(text);
  // std::tolower is undefined for negative values other than EOF, so each byte goes in as unsigned
  // char.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "gpu") return PresenterMode::Gpu;
  if (lower == "cpu") return PresenterMode::Cpu;
  return PresenterMode::Auto;
}

const char* PresenterModeName(PresenterMode mode) {
  switch (mode) {
    case PresenterMode::Gpu: return "gpu";
    case PresenterMode::Cpu: return "cpu";
    case PresenterMode::Auto: break;
  }
  return "auto";
}

const char* PresenterKindName(PresenterKind kind) { return kind == PresenterKind::Gpu ? "gpu" : "cpu"; }

bool IsSoftwareAdapter(const AdapterFacts& adapter) {
  constexpr uint32_t kMicrosoftVendor = 0x1414, kBasicRenderDevice = 0x8c;
  return adapter.SoftwareFlag || (adapter.VendorId == kMicrosoftVendor && adapter.DeviceId == kBasicRenderDevice);
}

// A device that is not ready outranks the setting, so even Gpu mode then gives the CPU path.
PresenterPlan PlanPresenter(PresenterMode mode, bool gpuReady, const AdapterFacts& adapter) {
  if (!gpuReady || mode == PresenterMode::Cpu) return PresenterPlan::Cpu;
  if (mode == PresenterMode::Gpu) return PresenterPlan::Gpu;
  return IsSoftwareAdapter(adapter) ? PresenterPlan::Cpu : PresenterPlan::Measure;
}

PresenterKind CheaperPresenter(double cpuPathMsPerFrame, double gpuMsPerFrame) {
  if (!std::isfinite(cpuPathMsPerFrame) || !std::isfinite(gpuMsPerFrame) || cpuPathMsPerFrame < 0 ||
      gpuMsPerFrame < 0)
    return PresenterKind::Cpu;
  // At 10 ms for the CPU path the card must stay below 9 ms; a tie, two zeros included, keeps the
  // CPU path.
  return gpuMsPerFrame < cpuPathMsPerFrame * (1.0 - kGpuMargin) ? PresenterKind::Gpu : PresenterKind::Cpu;
}

PresenterKind PresenterTrial::KindOf(Phase phase) {
  return phase == Phase::GpuWarmUp || phase == Phase::GpuCount ? PresenterKind::Gpu : PresenterKind::Cpu;
}

// phase_ and costMs_ stay, so a finished CPU count survives an interrupted card phase.
void PresenterTrial::Interrupt() {
  started_ = false;
  frames_ = 0;
}

PresenterKind PresenterTrial::Next(double cpuMs, double wallMs) {
  if (phase_ == Phase::Settled) return choice_;
  if (!started_) {
    started_ = true;
    frames_ = 0;
    startCpuMs_ = cpuMs;
    startWallMs_ = wallMs;
  } else {
    ++frames_;  // the frame shown since the last call
  }
  // Loops because a phase of no warm-up frames ends in the same call it begins.
  for (;;) {
    bool done = false;
    switch (phase_) {
      case Phase::CpuWarmUp:
      case Phase::GpuWarmUp:
        done = frames_ >= length_.WarmUpFrames;
        break;
      case Phase::CpuCount:
      case Phase::GpuCount:
        // At least one frame, even if Frames is 0, as the cost is divided by frames_.
        done = frames_ >= std::max(length_.Frames, 1) && wallMs - startWallMs_ >= length_.WallMs;
        // The card has already used more than the CPU path takes for all its counted frames:
        // it cannot come out cheaper, and each more frame of it costs the show.
        if (phase_ == Phase::GpuCount && frames_ > 0 &&
            cpuMs - startCpuMs_ > costMs_[0] * std::max(length_.Frames, frames_))
          done = true;
        // With 2 ms for the CPU path and Frames 30, one card frame using 70 ms passes the 60 ms
        // limit and records 70.
        if (done) costMs_[phase_ == Phase::GpuCount ? 1 : 0] = (cpuMs - startCpuMs_) / frames_;
        break;
      case Phase::Settled:
        return choice_;
    }
    if (!done) return KindOf(phase_);
    phase_ = static_cast<Phase>(static_cast<int>(phase_) + 1);
    if (phase_ == Phase::Settled) {
      choice_ = CheaperPresenter(costMs_[0], costMs_[1]);
      return choice_;
    }
    frames_ = 0;
    startCpuMs_ = cpuMs;
    startWallMs_ = wallMs;
  }
}

}  // namespace tavrin
