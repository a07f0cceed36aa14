// Fuzz target: a parameter file of any bytes through the whole pipeline. A file that can serve is
// written where the show looks for it and loaded as the show loads it (LoadParamFile), then the
// real show loop runs on a tiny screen with settings the
// input chooses: scene preparation, every band, the filters, the colouring, a few cycling frames,
// the melt, and a key or a button that ends it. The scene may be the file's own one (an index
// outside 0..13), so the file's view, formula and parameters reach the engine.
//
// Input: the file, followed by the choices (read from the end, see fuzz_input.h).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_show.h"
#include "image/load_param_file.h"

namespace {

using namespace tavrin;
using namespace tavrin::fuzz;

// Palettes the target takes: the loader honours up to 2^24 entries, which is slow to fuzz and is
// checked by the unit tests (tests/image/palette_bound_test.cpp).
constexpr int32_t kMaxFuzzPalette = 4096;

int32_t StoredPaletteCount(std::span<const uint8_t> file) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) {
    const size_t at = kParamHeaderSize + i;
    v |= static_cast<uint32_t>(at < file.size() ? file[at] : 0) << (8 * i);
  }
  return static_cast<int32_t>(v);
}

const std::string& ParamPath() {
  static const std::string path = [] {
    const char* shm = "/dev/shm";
    const std::string folder = access(shm, W_OK) == 0 ? shm : "/tmp";
    return folder + "/tavrin-fuzz-" + std::to_string(getpid()) + ".fs1";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const auto width = static_cast<int32_t>(in.Range(0, 12));
  const auto height = static_cast<int32_t>(in.Range(0, 9));
  Settings settings;
  settings.PresetIndex = static_cast<int16_t>(in.Range(-1, kSceneCount));  // -1 and 14: the file's own scene
  settings.SelectionMode = static_cast<int16_t>(in.Range(-1, 4));  // 3: Explore; -1 and 4: no scene
  settings.Depth = static_cast<int16_t>(in.Range(-2, 200));
  settings.DepthRandom = static_cast<int16_t>(in.Range(0, 2));
  settings.CycleInterval = static_cast<int16_t>(in.Range(-2, kMaxCycleFrames));
  settings.BgmKind = static_cast<int16_t>(in.Range(0, 3));
  settings.BgmFile = in.Flag() ? "C:\\music\\song.mp3" : "C:\\music\\tune.wav";
  const ShowChoices choices = TakeShowChoices(in);
  const std::span<const uint8_t> file = in.Rest();
  // A file that cannot serve is answered with the built-in parameters, the same ones for every
  // such file (the unit tests show that): only files that serve go on.
  if (CheckParamBytes(file)) return 0;
  if (StoredPaletteCount(file) > kMaxFuzzPalette) return 0;

  std::FILE* out = std::fopen(ParamPath().c_str(), "wb");
  if (out == nullptr) Broken("cannot write the parameter file");
  if (!file.empty() && std::fwrite(file.data(), 1, file.size(), out) != file.size()) Broken("short write");
  std::fclose(out);

  RenderParams params;
  const ParamLoadResult loaded = LoadParamFile(params, ParamPath(), MissingParamFile::Leave, width, height);
  std::remove(ParamPath().c_str());
  if (loaded.OutOfMemory || loaded.Rejected) {
    Broken("a file that serves was not loaded");
  }
  if (params.ScreenWidth != width || params.ScreenHeight != height) Broken("the screen size was not taken");

  BudgetHost host(width, height);
  RunShow(params, settings, host, choices);
  return 0;
}
