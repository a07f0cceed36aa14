#include "platform/win32/show/cycle_presenting.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace tavrin::win32 {

namespace {

std::string Environment(const char* name) {
  char value[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableA(name, value, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::string(value, n) : std::string();
}

// The process's processor time, every thread (the card's driver may draw on threads of its own).
double ProcessCpuMs() {
  FILETIME created, ended, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
  const auto ms = [](FILETIME f) { return (static_cast<double>(f.dwHighDateTime) * 4294967296.0 + f.dwLowDateTime) / 1e4; };
  return ms(kernel) + ms(user);
}

double WallMs() {
  LARGE_INTEGER now{}, frequency{};
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return frequency.QuadPart > 0 ? static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart)
                                : 0.0;
}

}  // namespace

// One run: which presenter shows each frame, the card's part of the run, the run's log line.
class RunPresenter : public CyclePresenter {
 public:
  RunPresenter(CyclePresenting& owner, const CycleRun& run, PresenterPlan plan, std::unique_ptr<GpuCycleRun> gpu,
               std::function<void()> pump)
      : owner_(owner), run_{run.Width, run.Height, nullptr, nullptr, run.MaxOffset, run.FrameCount},
        plan_(plan), gpu_(std::move(gpu)), pump_(std::move(pump)) {}
  ~RunPresenter() override {
    // A run too short to finish the measurement says so; the next run goes on measuring.
    if (plan_ == PresenterPlan::Measure) owner_.Log(last_, run_, " trial=unfinished");
    // Held at the run's last frame: as the melt would find the window, the card's window gone.
    if (owner_.holdFrame_ >= 0 && owner_.holdFrame_ == run_.FrameCount - 1) {
      gpu_.reset();
      Hold();
    }
  }

  bool TakesFrame(int32_t frame) override {
    if (owner_.holdFrame_ >= 0 && frame == owner_.holdFrame_ + 1) Hold();
    PresenterKind kind = plan_ == PresenterPlan::Gpu ? PresenterKind::Gpu : PresenterKind::Cpu;
    if (plan_ == PresenterPlan::Measure) {
      kind = owner_.trial_.Next(ProcessCpuMs(), WallMs());
      if (owner_.trial_.Settled()) {
        plan_ = kind == PresenterKind::Gpu ? PresenterPlan::Gpu : PresenterPlan::Cpu;
        owner_.Log(kind, run_, "");
      }
    }
    if (kind == PresenterKind::Cpu && gpu_ && plan_ == PresenterPlan::Cpu) {
      gpu_.reset();  // settled on the CPU path: the card's window goes, the show window is seen
    } else if (kind == PresenterKind::Cpu && gpu_) {
      gpu_->Hide();
    }
    last_ = gpu_ ? kind : PresenterKind::Cpu;
    return last_ == PresenterKind::Gpu;
  }

  bool Present(int32_t shift) override {
    std::string failure;
    if (gpu_ && !gpu_->Shown()) {
      gpu_->Show();
      sinceShown_ = 0;
    }
    // The first frames after the window appeared: the window system handles the thread's
    // messages around them (see GpuCycleRun::Show), so they reach the screen.
    if (gpu_ && sinceShown_ < kSettlingFrames) pump_();
    if (gpu_ && gpu_->Present(shift, failure)) {
      if (sinceShown_++ < kSettlingFrames) pump_();
      shift_ = shift;
      return true;
    }
    // The rest of this run on the CPU path; a lost device is made anew for the next run.
    if (gpu_ && gpu_->DeviceLost()) {
      gpu_.reset();
      owner_.device_.Close();
    }
    gpu_.reset();
    plan_ = PresenterPlan::Cpu;
    last_ = PresenterKind::Cpu;
    owner_.Log(PresenterKind::Cpu, run_, (" fallback=\"" + failure + "\"").c_str());
    return false;
  }

 private:
  // Keeps the frame on the screen, presenting it again now and then (a present may have been
  // lost while the window was appearing), until input ends the show from inside the pump.
  [[noreturn]] void Hold() {
    for (;;) {
      pump_();
      std::string failure;
      if (gpu_ && last_ == PresenterKind::Gpu) gpu_->Present(shift_, failure);
      Sleep(50);
    }
  }

  static constexpr int32_t kSettlingFrames = 3;

  CyclePresenting& owner_;
  CycleRun run_;  // sizes only: the offsets and the table were the start's
  PresenterPlan plan_;
  std::unique_ptr<GpuCycleRun> gpu_;
  std::function<void()> pump_;
  PresenterKind last_ = PresenterKind::Cpu;
  int32_t shift_ = 0;       // the last frame the card showed
  int32_t sinceShown_ = 0;  // frames presented since the card's window appeared
};

CyclePresenting::CyclePresenting()
    : mode_(ParsePresenterMode(Environment("TAVRIN_PRESENTER"))), logPath_(Environment("TAVRIN_LOG")) {
  const std::string hold = Environment("TAVRIN_HOLD_CYCLE_FRAME");
  if (!hold.empty()) {
    char* end = nullptr;
    const long k = std::strtol(hold.c_str(), &end, 10);
    if (end && *end == '\0' && k >= 0 && k < 32768) holdFrame_ = static_cast<int32_t>(k);
  }
}

std::unique_ptr<CyclePresenter> CyclePresenting::Start(HWND showWindow, const CycleRun& run,
                                                       std::function<void()> pump) {
  std::string why;
  PresenterPlan plan = PresenterPlan::Cpu;
  if (mode_ != PresenterMode::Cpu) {
    const bool ready = device_.Open();
    plan = PlanPresenter(mode_, ready, device_.Adapter());
    if (!ready) {
      why = device_.Failure();
    } else if (plan == PresenterPlan::Cpu) {
      why = "software adapter";
    }
  }
  if (plan == PresenterPlan::Measure && trial_.Settled())
    plan = trial_.Choice() == PresenterKind::Gpu ? PresenterPlan::Gpu : PresenterPlan::Cpu;
  std::unique_ptr<GpuCycleRun> gpu;
  if (plan != PresenterPlan::Cpu) {
    gpu = GpuCycleRun::Start(device_, showWindow, run, why);
    if (gpu) swapModel_ = gpu->SwapModel();
    if (!gpu) plan = PresenterPlan::Cpu;
  }
  if (plan == PresenterPlan::Measure) {
    trial_.Interrupt();  // whatever ran since the last run's frames is no frame's cost
  } else {
    const PresenterKind kind = plan == PresenterPlan::Gpu ? PresenterKind::Gpu : PresenterKind::Cpu;
    Log(kind, run, why.empty() ? "" : (" fallback=\"" + why + "\"").c_str());
  }
  return std::make_unique<RunPresenter>(*this, run, plan, std::move(gpu), std::move(pump));
}

void CyclePresenting::Log(PresenterKind kind, const CycleRun& run, const char* extra) const {
  if (logPath_.empty()) return;
  std::FILE* out = std::fopen(logPath_.c_str(), "a");
  if (out == nullptr) return;
  const unsigned long long bytes =
      kind == PresenterKind::Gpu ? kGpuBytesPerFrame
                                 : 4ull * static_cast<unsigned>(run.Width) * static_cast<unsigned>(run.Height);
  const AdapterFacts& a = device_.Adapter();
  std::fprintf(out,
               "cycling presenter=%s bytes_per_frame=%llu mode=%s size=%ldx%ld adapter=\"%s\" vendor=0x%04lx "
               "device=0x%04lx software=%d swap=%s",
               PresenterKindName(kind), bytes, PresenterModeName(mode_), static_cast<long>(run.Width),
               static_cast<long>(run.Height), device_.AdapterName().c_str(), static_cast<unsigned long>(a.VendorId),
               static_cast<unsigned long>(a.DeviceId), IsSoftwareAdapter(a) ? 1 : 0, swapModel_.c_str());
  if (trial_.CpuPathMsPerFrame() > 0 || trial_.GpuMsPerFrame() > 0)
    std::fprintf(out, " cpu_path_ms_per_frame=%.3f gpu_ms_per_frame=%.3f", trial_.CpuPathMsPerFrame(),
                 trial_.GpuMsPerFrame());
  std::fprintf(out, "%s\n", extra);
  std::fclose(out);
}

}  // namespace tavrin::win32
