// The show for a thousand scenes in one process, as it would run all night: the real scene loop
// (all scenes in shuffled order) on the headless host at 48 x 32 with a scripted clock, the
// built-in parameters, audio-CD music whose watch ticks on that clock, and before every scene
// settings a user might have chosen (a random or a fixed depth 1..200, 500..3000 cycling frames).
// Every scene is drawn, cycled and melted; then a key ends the show.
//
// What must hold: every surface made is deleted (none is left over between scenes), and once the
// first 50 scenes have run, the process's resident memory never stands more than 1 MB above
// where it stood then. The figures are printed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "image/builtin_params.h"
#include "image/filters.h"
#include "image/param_file.h"
#include "platform/headless/headless_host.h"
#include "show/show_loop.h"

#include "tests/support/quiet_show.h"
#include "tests/support/sanitizers.h"

namespace tavrin {
namespace {

constexpr int kScenes = 1000;
constexpr int kSettledAfter = 50;
constexpr int32_t kWidth = 48;
constexpr int32_t kHeight = 32;
[[maybe_unused]] constexpr long kAllowedGrowth = 1 << 20;  // not judged under AddressSanitizer

long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

class SoakHost : public HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  long made = 0;
  long deleted = 0;
  SurfaceResult CreateSurface(const DibImage& image) override {
    const SurfaceResult r = HeadlessHost::CreateSurface(image);
    if (r.id != 0) ++made;
    return r;
  }
  void DeleteSurface(SurfaceId id) override {
    ++deleted;
    HeadlessHost::DeleteSurface(id);
  }
  // The time of day follows the scripted clock, so every melt and every shuffle draws afresh.
  float SecondsSinceMidnight() override {
    return static_cast<float>(std::fmod(43200.0 + NowMs() / 1000.0, 86400.0));
  }
};

// CD music, so that the arrow keys change tracks rather than end the show.
class CdMusic : public testing::QuietMusic {
 public:
  long watches = 0, trackChanges = 0;
  void MusicCdWatch() override { ++watches; }
  void MusicCdPrevTrack() override { ++trackChanges; }
  void MusicCdNextTrack() override { ++trackChanges; }
};

// The real scene steps, with fresh settings before each scene and the bookkeeping after it.
class SoakShow : public SaverShow {
 public:
  SoakShow(SoakHost& host, SystemCalls& sys, Settings& settings, RenderParams& params, ShowMusic& music,
           RandomSource& random)
      : SaverShow(host, host, sys, settings, params, &music, 'S', -1, random), host_(host) {}

  int scenes = 0;
  int scenesWithSurfacesLeft = 0;
  int scenesWithoutFrames = 0;
  long residentSettled = 0;
  long residentHighest = 0;
  long residentEnd = 0;
  std::array<int, kSceneCount> sceneCounts{};

 protected:
  void ApplySceneStep() override {
    settings_.DepthRandom = choices_.Next() < 0.5 ? 1 : 0;
    settings_.Depth = static_cast<int16_t>(1 + std::floor(choices_.Next() * 200));
    settings_.CycleInterval = static_cast<int16_t>(500 + 10 * std::floor(choices_.Next() * 251));
    if (settings_.PresetIndex >= 0 && settings_.PresetIndex < kSceneCount) ++sceneCounts[settings_.PresetIndex];
    // Now and then the right arrow: with CD music it changes the track and the show goes on.
    if (choices_.Next() < 0.1) host_.Script({host_.pumps, HeadlessHost::EventKind::Key, kKeyRight});
    SaverShow::ApplySceneStep();
  }
  void MeltTransitionStep() override {
    SaverShow::MeltTransitionStep();
    ++scenes;
    if (host_.LiveSurfaces() != 0) ++scenesWithSurfacesLeft;
    scenesWithoutFrames += static_cast<int>(host_.messages.size());
    host_.log.clear();  // the host's own record of calls, not the show's memory
    host_.messages.clear();
    const long resident = ResidentBytes();
    if (scenes == kSettledAfter) residentSettled = resident;
    if (scenes > kSettledAfter) residentHighest = std::max(residentHighest, resident);
    if (scenes == kScenes) {
      residentEnd = resident;
      host_.Script({host_.pumps, HeadlessHost::EventKind::Key, 'X'});
      host_.PumpMessages();  // ends the program
      ADD_FAILURE() << "the key did not end the show";
    }
  }

 private:
  SoakHost& host_;
  RandomSource choices_;
};

TEST(Soak, AThousandScenesKeepMemoryFlatAndGiveBackEverySurface) {
  SoakHost host(kWidth, kHeight);
  host.SetTimersFireOnClock(true);
  testing::QuietSystem sys;
  CdMusic music;
  Settings settings;
  settings.SelectionMode = 2;
  settings.BgmKind = 1;
  RenderParams params;
  ASSERT_EQ(ParseParamBytes(params, BuiltinParamFile()), std::nullopt);
  AllocateForScreen(params, kWidth, kHeight);
  RandomSource random;
  SoakShow show(host, sys, settings, params, music, random);
  host.SetEvents(&show);

  const auto started = std::chrono::steady_clock::now();
  EXPECT_THROW(show.Run(), ProgramEnded);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  const long growth = show.residentHighest - show.residentSettled;
  std::printf("soak: %d scenes in %.1f s (%.1f simulated minutes), %ld surfaces made, %ld deleted, %ld left\n",
              show.scenes, seconds, host.NowMs() / 60000.0, host.made, host.deleted,
              static_cast<long>(host.LiveSurfaces()));
  std::printf("soak: resident memory after %d scenes %.2f MB, highest after that %.2f MB (%+ld bytes), at the end "
              "%.2f MB\n",
              kSettledAfter, show.residentSettled / 1048576.0, show.residentHighest / 1048576.0, growth,
              show.residentEnd / 1048576.0);
  std::printf("soak: %ld CD watch ticks, %ld track changes, %d colour-cycling runs without frames\n", music.watches,
              music.trackChanges, show.scenesWithoutFrames);

  EXPECT_EQ(show.scenes, kScenes);
  for (int scene = 0; scene < kSceneCount; ++scene) EXPECT_GE(show.sceneCounts[scene], 60) << "scene " << scene;
  EXPECT_EQ(host.made, host.deleted);
  EXPECT_EQ(host.LiveSurfaces(), 0u);
  EXPECT_EQ(show.scenesWithSurfacesLeft, 0);
  EXPECT_GT(music.watches, 0);
#ifdef TAVRIN_ASAN
  std::printf("soak: memory not judged under AddressSanitizer (freed memory waits in its quarantine)\n");
#else
  EXPECT_LT(growth, kAllowedGrowth);
#endif
}

}  // namespace
}  // namespace tavrin
