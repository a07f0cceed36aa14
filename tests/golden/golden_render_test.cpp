// Golden renders: every scene at 64 x 48 pixels and depth 64, drawn from the shipped parameters
// through the whole pipeline (engine, filters, colouring, band renderer, headless window), compared
// byte for byte with the committed pictures and folded Iter values in tests/golden/data.
//
// To make them anew after a deliberate change of the pictures (engine, filters, colouring, the
// shipped parameter file), run the test program with TAVRIN_REGEN_GOLDEN=1 in the environment;
// it writes the files instead of comparing and says so. Check the new pictures before committing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/random.h"
#include "show/band_renderer.h"
#include "image/builtin_params.h"
#include "image/filters.h"
#include "image/param_file.h"
#include "platform/headless/headless_host.h"
#include "show/scene_presets.h"
#include "startup/settings.h"

namespace tavrin {
namespace {

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;
constexpr int16_t kDepth = 64;

std::string DataDir() { return std::string(TAVRIN_SOURCE_DIR) + "/tests/golden/data/"; }

bool Regenerating() {
  const char* v = std::getenv("TAVRIN_REGEN_GOLDEN");
  return v != nullptr && std::string(v) == "1";
}

// FNV-1a of the built-in parameter bytes: tells a changed parameter file apart from a changed
// pipeline when a comparison fails.
uint64_t Fingerprint(std::span<const uint8_t> bytes) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

struct SceneRender {
  std::vector<uint8_t> rgb;      // top-down, red, green, blue
  std::vector<double> iter;      // the grid's folded values, top-down
};

SceneRender RenderScene(int16_t scene) {
  RenderParams p;
  EXPECT_EQ(ParseParamBytes(p, BuiltinParamFile()), std::nullopt);
  AllocateForScreen(p, kWidth, kHeight);
  Settings settings;
  settings.PresetIndex = scene;
  settings.Depth = kDepth;
  RandomSource random;
  PrepareScene(p, settings, random);
  HeadlessHost host(kWidth, kHeight);
  RenderImage(p, host, ComputeContextFromEnvironment());
  SceneRender r;
  for (uint32_t v : host.window) {
    r.rgb.push_back(static_cast<uint8_t>(v >> 16));
    r.rgb.push_back(static_cast<uint8_t>(v >> 8));
    r.rgb.push_back(static_cast<uint8_t>(v));
  }
  r.iter.assign(p.Grid.IterValues().begin(), p.Grid.IterValues().end());
  return r;
}

std::string Name(int16_t scene, const char* suffix) {
  return DataDir() + "scene_" + (scene < 10 ? "0" : "") + std::to_string(scene) + suffix;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

// The picture as a binary PPM (viewable as it is).
std::vector<uint8_t> Ppm(const std::vector<uint8_t>& rgb) {
  const std::string head = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
  std::vector<uint8_t> out(head.begin(), head.end());
  out.insert(out.end(), rgb.begin(), rgb.end());
  return out;
}

// The folded values as little-endian doubles, row after row.
std::vector<uint8_t> IterBytes(const std::vector<double>& iter) {
  std::vector<uint8_t> out;
  for (double v : iter) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  }
  return out;
}

std::string FingerprintText() {
  std::ostringstream s;
  s << std::hex << Fingerprint(BuiltinParamFile()) << "\n";
  return s.str();
}

class GoldenRender : public ::testing::TestWithParam<int> {};

TEST_P(GoldenRender, MatchesTheCommittedPicture) {
  const auto scene = static_cast<int16_t>(GetParam());
  const SceneRender r = RenderScene(scene);
  const std::vector<uint8_t> ppm = Ppm(r.rgb);
  const std::vector<uint8_t> iter = IterBytes(r.iter);
  if (Regenerating()) {
    WriteFile(Name(scene, ".ppm"), ppm);
    WriteFile(Name(scene, "_iter.bin"), iter);
    const std::string fp = FingerprintText();
    WriteFile(DataDir() + "builtin_params.fnv", std::vector<uint8_t>(fp.begin(), fp.end()));
    std::cout << "wrote golden files of scene " << scene << "\n";
    return;
  }
  const std::vector<uint8_t> goldenPpm = ReadFile(Name(scene, ".ppm"));
  const std::vector<uint8_t> goldenIter = ReadFile(Name(scene, "_iter.bin"));
  ASSERT_FALSE(goldenPpm.empty()) << "missing " << Name(scene, ".ppm") << " (TAVRIN_REGEN_GOLDEN=1 makes it)";
  ASSERT_EQ(goldenIter.size(), iter.size()) << Name(scene, "_iter.bin");

  const std::vector<uint8_t> fp = ReadFile(DataDir() + "builtin_params.fnv");
  const bool sameParams = std::string(fp.begin(), fp.end()) == FingerprintText();

  // Count the differences so a failure says how far off the render is.
  int pixelsOff = 0;
  for (size_t i = 0; i + 2 < ppm.size() && i + 2 < goldenPpm.size(); i += 3)
    pixelsOff += std::memcmp(&ppm[i], &goldenPpm[i], 3) != 0;
  int valuesOff = 0;
  double largest = 0;
  for (size_t i = 0; i < r.iter.size(); ++i) {
    double g;
    std::memcpy(&g, &goldenIter[i * 8], 8);
    const bool same = std::memcmp(&g, &r.iter[i], 8) == 0;
    valuesOff += !same;
    if (!same && std::isfinite(g) && std::isfinite(r.iter[i])) largest = std::max(largest, std::fabs(g - r.iter[i]));
  }
  EXPECT_EQ(ppm.size(), goldenPpm.size());
  EXPECT_EQ(pixelsOff, 0) << "scene " << scene << ": pixels differ"
                          << (sameParams ? "" : " (the shipped parameter file changed since the goldens were made)")
                          << "; after a deliberate change, TAVRIN_REGEN_GOLDEN=1 makes the goldens anew";
  EXPECT_EQ(valuesOff, 0) << "scene " << scene << ": folded values differ, by up to " << largest;
}

INSTANTIATE_TEST_SUITE_P(Scenes, GoldenRender, ::testing::Range(0, static_cast<int>(kSceneCount)));

// A scene outside the table is the parameter file's own; it renders too (no golden: its picture
// is the file's business), and differs from scene 0.
TEST(GoldenRenderSanity, ScenesDifferFromEachOther) {
  const SceneRender zero = RenderScene(0);
  const SceneRender one = RenderScene(1);
  const SceneRender own = RenderScene(-1);
  EXPECT_NE(zero.rgb, one.rgb);
  EXPECT_NE(zero.rgb, own.rgb);
}

}  // namespace
}  // namespace tavrin
