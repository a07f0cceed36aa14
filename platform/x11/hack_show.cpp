#include "platform/x11/hack_show.h"

#include "platform/x11/hack_params.h"

namespace tavrin::x11 {

HackShow::HackShow(HackHost& host, SystemCalls& sys, Settings& settings, RenderParams& params, bool holdPictures)
    : SaverShow(host, sys, settings, params, /*music=*/nullptr, /*switchLetter=*/0, /*cursorCount=*/0),
      hackHost_(host),
      holdPictures_(holdPictures) {}

void HackShow::OnResize(int32_t width, int32_t height) {
  pendingSize_ = std::make_pair(width, height);
  params_.StopRequested = true;
  hackHost_.AbandonComputation();
  // The melt has no stop flag of its own; it pumps after every move, so it ends here.
  if (melting_) throw SceneInterrupted{};
}

void HackShow::RunForever() {
  Run();
  for (;;) hackHost_.WaitAndPump();
}

void HackShow::ApplySceneStep() {
  if (pendingSize_) {
    const auto [width, height] = *pendingSize_;
    pendingSize_.reset();
    AllocateForScreen(params_, width, height);
  }
  SaverShow::ApplySceneStep();
}

void HackShow::CycleColoursStep() {
  if (pendingSize_) return;  // the picture is unfinished or of the old size
  if (holdPictures_) {
    while (!pendingSize_) hackHost_.WaitAndPump();
    return;
  }
  SaverShow::CycleColoursStep();
}

void HackShow::MeltTransitionStep() {
  if (pendingSize_ || holdPictures_) return;
  struct Melting {
    bool& flag;
    explicit Melting(bool& f) : flag(f) { flag = true; }
    ~Melting() { flag = false; }
  } melting(melting_);
  try {
    SaverShow::MeltTransitionStep();
  } catch (const SceneInterrupted&) {
  }
}

}  // namespace tavrin::x11
