#include "platform/win32/show/cycle_presenting.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "platform/win32/system_info.h"

namespace tavrin::win32 {

namespace {

std::string Environment(const char* name) {
  char value[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableA(name, value, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::string(value, n) : std::string();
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
class RunPresenter : public WinCyclePresenter {
 public:
  RunPresenter(CyclePresenting& owner, const CycleRun& run, PresenterPlan plan, std::unique_ptr<GpuCycleRun> gpu,
               std::function<void()> pump)
      : owner_(owner), run_{run.Width, run.Height, nullptr, nullptr, run.MaxOffset, run.FrameCount},
        plan_(plan), gpu_(std::move(gpu)), pump_(std::move(pump)) {}
  // A run that starts while the device is still being made: the CPU path shows the frames until
  // it is there, then the card's part of the run is made from these copies.
  // The other monitors are asked for only then, so that the card's windows go where they are.
  void WaitForDevice(HWND showWindow, const CycleRun& run, GpuMirrorSource mirrors) {
    waiting_ = true;
    showWindow_ = showWindow;
    offsets_ = *run.Offsets;
    table_ = *run.Table;
    mirrors_ = std::move(mirrors);
  }
  ~RunPresenter() override {
    // A run too short to finish the measurement says so; the next run goes on measuring.
    if (plan_ == PresenterPlan::Measure || waiting_) owner_.Log(last_, run_, " trial=unfinished");
    // Held at the run's last frame: as the melt would find the window, the card's window gone.
    if (owner_.holdFrame_ >= 0 && owner_.holdFrame_ == run_.FrameCount - 1) {
      DropCard();
      Hold();
    }
    DropCard();
  }

  bool TakesFrame(int32_t frame) override {
    if (owner_.holdFrame_ >= 0 && frame == owner_.holdFrame_ + 1) Hold();
    if (waiting_) {
      if (!owner_.DeviceArrived()) {
        owner_.trial_.Interrupt();  // these frames are nobody's measurement
        return false;
      }
      waiting_ = false;
      CycleRun run = run_;
      run.Offsets = &offsets_;
      run.Table = &table_;
      plan_ = owner_.Begin(showWindow_, run, mirrors_ ? mirrors_() : std::vector<GpuMirror>(), gpu_);
      std::vector<int32_t>().swap(offsets_);
      std::vector<uint32_t>().swap(table_);
      mirrors_ = nullptr;
    }
    PresenterKind kind = plan_ == PresenterPlan::Gpu ? PresenterKind::Gpu : PresenterKind::Cpu;
    if (plan_ == PresenterPlan::Measure) {
      kind = owner_.trial_.Next(ProcessCpuMs(), WallMs());
      if (owner_.trial_.Settled()) {
        plan_ = kind == PresenterKind::Gpu ? PresenterPlan::Gpu : PresenterPlan::Cpu;
        owner_.Log(kind, run_, "");
      }
    }
    if (kind == PresenterKind::Cpu && gpu_ && plan_ == PresenterPlan::Cpu) {
      DropCard();  // settled on the CPU path: the card's window goes, the show window is seen
    } else if (kind == PresenterKind::Cpu && gpu_) {
      gpu_->Hide();
    }
    last_ = gpu_ ? kind : PresenterKind::Cpu;
    return last_ == PresenterKind::Gpu;
  }

  size_t MirrorsOnCard() const override { return gpu_ ? gpu_->MirrorsOnCard() : 0; }
  void DropMirrors() override {
    if (gpu_) gpu_->DropMirrors();
  }

  bool Present(int32_t shift) override {
    std::string failure;
    if (gpu_ && !gpu_->Shown()) {
      gpu_->Show();
      sinceShown_ = 0;
      // A few milliseconds for the window system to map it before the first present.
      for (int i = 0; i < kSettlingPumps; ++i) {
        pump_();
        Sleep(4);
      }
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
      DropCard();
      owner_.DeviceLost();
    }
    DropCard();
    plan_ = PresenterPlan::Cpu;
    last_ = PresenterKind::Cpu;
    owner_.Log(PresenterKind::Cpu, run_, (" fallback=\"" + failure + "\"").c_str());
    return false;
  }

 private:
  // The card's part of the run goes, and the log says what it left bound on the card.
  void DropCard() {
    if (!gpu_) return;
    gpu_.reset();
    owner_.LogReleased();
  }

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
  static constexpr int kSettlingPumps = 8;

  CyclePresenting& owner_;
  CycleRun run_;  // sizes only: the offsets and the table were the start's
  PresenterPlan plan_;
  std::unique_ptr<GpuCycleRun> gpu_;
  std::function<void()> pump_;
  PresenterKind last_ = PresenterKind::Cpu;
  bool waiting_ = false;
  HWND showWindow_ = nullptr;
  std::vector<int32_t> offsets_;
  std::vector<uint32_t> table_;
  GpuMirrorSource mirrors_;
  int32_t shift_ = 0;       // the last frame the card showed
  int32_t sinceShown_ = 0;  // frames presented since the card's window appeared
};

CyclePresenting::CyclePresenting()
    : mode_(ParsePresenterMode(Environment("TAVRIN_PRESENTER"))), logPath_(Environment("TAVRIN_LOG")) {
  offThread_ = mode_ == PresenterMode::Auto;
  const std::string hold = Environment("TAVRIN_HOLD_CYCLE_FRAME");
  if (!hold.empty()) {
    char* end = nullptr;
    const long k = std::strtol(hold.c_str(), &end, 10);
    if (end && *end == '\0' && k >= 0 && k < 32768) holdFrame_ = static_cast<int32_t>(k);
  }
}

CyclePresenting::~CyclePresenting() = default;

std::unique_ptr<WinCyclePresenter> CyclePresenting::Start(HWND showWindow, const CycleRun& run,
                                                          std::function<void()> pump, GpuMirrorSource mirrors) {
  // Making the device can take a good part of a second: in "auto", and after a lost device, it is
  // made on a thread of its own while the first frames go the CPU path's way, so the show keeps
  // answering input. The thread makes a device of its own and hands it over complete.
  if (offThread_ && !DeviceArrived()) {
    if (!opener_.Started()) {
      LogLine("cycling device_thread=started");
      opener_.Start([] {
        OpenedDevice opened{std::make_unique<GpuDevice>(), 0};
        const double start = WallMs();
        if (opened.Device->Open()) opened.OpenMs = WallMs() - start;
        return opened;
      });
    }
    auto waiting = std::make_unique<RunPresenter>(*this, run, PresenterPlan::Cpu, nullptr, std::move(pump));
    waiting->WaitForDevice(showWindow, run, std::move(mirrors));
    return waiting;
  }
  std::unique_ptr<GpuCycleRun> gpu;
  const PresenterPlan plan = Begin(showWindow, run, mirrors ? mirrors() : std::vector<GpuMirror>(), gpu);
  return std::make_unique<RunPresenter>(*this, run, plan, std::move(gpu), std::move(pump));
}

bool CyclePresenting::DeviceArrived() {
  if (device_) return true;
  std::optional<OpenedDevice> opened = opener_.Take();
  if (!opened) return false;
  device_ = std::move(opened->Device);
  openMs_ = opened->OpenMs;
  return true;
}

void CyclePresenting::DeviceLost() {
  device_.reset();
  offThread_ = true;
}

PresenterPlan CyclePresenting::Begin(HWND showWindow, const CycleRun& run, const std::vector<GpuMirror>& mirrors,
                                     std::unique_ptr<GpuCycleRun>& gpu) {
  // In "gpu" the device is made below, on this thread; in "cpu" it is never opened.
  if (!device_) device_ = std::make_unique<GpuDevice>();
  mirrorsAsked_ = mirrors.size();
  mirrorsOnCard_ = 0;
  mirrorFailure_.clear();
  std::string why;
  PresenterPlan plan = PresenterPlan::Cpu;
  if (mode_ != PresenterMode::Cpu) {
    // A device from the device's thread is as it came: it is never made on the window's thread.
    const double openStart = WallMs();
    const bool wasReady = device_->Ready();
    const bool ready = offThread_ ? wasReady : device_->Open();
    if (!wasReady && ready) openMs_ = WallMs() - openStart;
    plan = PlanPresenter(mode_, ready, device_->Adapter());
    if (!ready) {
      why = device_->Failure();
    } else if (plan == PresenterPlan::Cpu) {
      why = "software adapter";
    }
  }
  if (plan == PresenterPlan::Measure && trial_.Settled())
    plan = trial_.Choice() == PresenterKind::Gpu ? PresenterPlan::Gpu : PresenterPlan::Cpu;
  if (plan != PresenterPlan::Cpu) {
    const double startStart = WallMs();
    gpu = GpuCycleRun::Start(*device_, showWindow, run, mirrors, why, mirrorFailure_);
    runStartMs_ = WallMs() - startStart;
    if (gpu) swapModel_ = gpu->SwapModel();
    if (gpu) mirrorsOnCard_ = gpu->MirrorsOnCard();
    if (!gpu) plan = PresenterPlan::Cpu;
  }
  if (plan == PresenterPlan::Measure) {
    trial_.Interrupt();  // whatever ran since the last run's frames is no frame's cost
  } else {
    const PresenterKind kind = plan == PresenterPlan::Gpu ? PresenterKind::Gpu : PresenterKind::Cpu;
    Log(kind, run, why.empty() ? "" : (" fallback=\"" + why + "\"").c_str());
  }
  return plan;
}

bool CyclePresenting::DeviceThreadFinished(std::chrono::milliseconds limit) {
  const bool started = opener_.Started();
  const bool finished = opener_.WaitFor(limit);
  if (started) LogLine(finished ? "cycling end device_thread=finished" : "cycling end device_thread=given_up");
  return finished;
}

void CyclePresenting::LogReleased() const {
  const std::string line = "cycling card_released bound=" + std::to_string(device_ ? device_->BoundResources() : 0);
  LogLine(line.c_str());
}

void CyclePresenting::LogLine(const char* line) const {
  if (logPath_.empty()) return;
  std::FILE* out = std::fopen(logPath_.c_str(), "a");
  if (out == nullptr) return;
  std::fprintf(out, "%s\n", line);
  std::fclose(out);
}

void CyclePresenting::Log(PresenterKind kind, const CycleRun& run, const char* extra) const {
  if (logPath_.empty()) return;
  std::FILE* out = std::fopen(logPath_.c_str(), "a");
  if (out == nullptr) return;
  const unsigned long long bytes =
      kind == PresenterKind::Gpu ? kGpuBytesPerFrame
                                 : 4ull * static_cast<unsigned>(run.Width) * static_cast<unsigned>(run.Height);
  // Until the device's thread hands its device over, there is no adapter to name.
  const AdapterFacts a = device_ ? device_->Adapter() : AdapterFacts{};
  const std::string adapterName = device_ ? device_->AdapterName() : std::string();
  std::fprintf(out,
               "cycling presenter=%s bytes_per_frame=%llu mode=%s size=%ldx%ld adapter=\"%s\" vendor=0x%04lx "
               "device=0x%04lx software=%d swap=%s",
               PresenterKindName(kind), bytes, PresenterModeName(mode_), static_cast<long>(run.Width),
               static_cast<long>(run.Height), adapterName.c_str(), static_cast<unsigned long>(a.VendorId),
               static_cast<unsigned long>(a.DeviceId), IsSoftwareAdapter(a) ? 1 : 0, swapModel_.c_str());
  if (openMs_ > 0) std::fprintf(out, " device_open_ms=%.0f run_start_ms=%.0f", openMs_, runStartMs_);
  if (mirrorsAsked_ > 0) {
    std::fprintf(out, " mirrors=%lu mirrors_on_card=%lu", static_cast<unsigned long>(mirrorsAsked_),
                 static_cast<unsigned long>(kind == PresenterKind::Gpu ? mirrorsOnCard_ : 0));
    if (!mirrorFailure_.empty()) std::fprintf(out, " mirror_fallback=\"%s\"", mirrorFailure_.c_str());
  }
  if (trial_.CpuPathMsPerFrame() > 0 || trial_.GpuMsPerFrame() > 0)
    std::fprintf(out, " cpu_path_ms_per_frame=%.3f gpu_ms_per_frame=%.3f", trial_.CpuPathMsPerFrame(),
                 trial_.GpuMsPerFrame());
  std::fprintf(out, "%s\n", extra);
  std::fclose(out);
}

}  // namespace tavrin::win32
