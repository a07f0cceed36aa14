// Explore: the same seed finds the same view and picture, a view file reads back to the same
// picture, probes that are flat or inside the set are refused, and the depth follows the probe.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "formula/compute_context.h"
#include "explore/explorer.h"
#include "explore/palette_folder.h"
#include "explore/view.h"
#include "explore/view_history.h"
#include "formula/formula_table.h"
#include "image/colour_cycling.h"
#include "image/load_param_file.h"
#include "platform/headless/headless_host.h"
#include "show/band_renderer.h"
#include "show/scene_presets.h"
#include "tools/view_json.h"

namespace tavrin {
namespace {

// 96 x 54 has the same 16:9 shape as the 80 x 45 probes of ProbeOf: 96/54 = 80/45.
constexpr int32_t kW = 96, kH = 54;

// The built-in parameters for a kW x kH screen, as the show loads them.
const RenderParams& Loaded() {
  // Loaded once, on the first call, and shared by the tests of this process. It goes out as const
  // because a change would carry over into later tests; Draw and CycleFrames load their own copy
  // for ApplyView to write to.
  static RenderParams p = [] {
    RenderParams loaded;
    LoadParamFile(loaded, "", MissingParamFile::Leave, kW, kH);
    return loaded;
  }();
  return p;
}

// The view drawn as the show draws it: ApplyView on the loaded parameters (with the palettes
// imported, beside the file's own), then the band renderer.
std::vector<uint32_t> Draw(const ExploreView& view, const std::vector<NamedPalette>& imported = {}) {
  RenderParams p;
  LoadParamFile(p, "", MissingParamFile::Leave, kW, kH);
  ApplyView(view, p, ViewPalettes{p.Palette, imported});
  HeadlessHost host(kW, kH);
  RenderImage(p, host, ComputeContextFromEnvironment());
  std::vector<uint32_t> pixels;
  // Row by row from y = 0, so two results are equal only when every pixel agrees. The mask drops
  // the top byte, leaving the 24 colour bits to compare.
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) pixels.push_back(host.Pixel(x, y) & 0xFFFFFFu);
  return pixels;
}

// The last, empty member is the list of palette names, so views found here keep the parameter
// file's palette. The engine may be passed in, to show that it does not change the view.
ExploreView Find(uint64_t seed, ComputeContext engine = ComputeContextFromEnvironment()) {
  return FindView(Loaded(), seed, ExploreOptions{kW, kH, {engine}, {}});
}

TEST(ExploreDeterminism, SameSeedSameViewAndPictureWhateverTheEngine) {
  // Two sequences with the same start must hand out the same seeds in step.
  ExploreSequence sequence(42), again(42);
  std::set<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    const uint64_t seed = sequence.NextSeed();
    ASSERT_EQ(seed, again.NextSeed());
    const ExploreView view = Find(seed);
    // The first find uses the engine the environment names, this one the scalar engine. The views
    // must be equal, so the search may not depend on how an engine rounds or divides its work.
    EXPECT_EQ(view, Find(seed, ComputeContext{EngineKind::Scalar, 1, std::nullopt, nullptr})) << "seed " << seed;
    EXPECT_EQ(Draw(view), Draw(Find(seed))) << "seed " << seed;
    // insert gives false in second for a text already in the set, so the four JSON texts must
    // differ from each other.
    EXPECT_TRUE(seen.insert(ViewToJson(view)).second) << "view " << i << " repeats an earlier one";
  }
  EXPECT_NE(ExploreSequence(42).SeedOf(0), ExploreSequence(43).SeedOf(0));
}

TEST(ExploreView, RectangleFollowsThePicturesAspect) {
  ExploreView v;
  v.CentreRe = -0.5;
  v.CentreIm = 0.25;
  v.Width = 3.2;
  // The width is kept and the height follows from the picture: 3.2 * 1080 / 1920 = 1.8. Half of
  // each lies on either side of the centre, so x runs over -0.5 ± 1.6 and y over 0.25 ± 0.9.
  const ViewRect r = ViewRectFor(v, 1920, 1080);
  EXPECT_DOUBLE_EQ(r.XMin, -2.1);
  EXPECT_DOUBLE_EQ(r.XMax, 1.1);
  EXPECT_DOUBLE_EQ(r.YMin, 0.25 - 0.9);
  EXPECT_DOUBLE_EQ(r.YMax, 0.25 + 0.9);
}

TEST(ExploreViewFile, RoundTripGivesTheSameViewAndPicture) {
  ExploreView view = Find(7);
  view.CentreRe += 0.1 + 0.2;  // a value with no short decimal form
  // One representable step below the width found: a writer that dropped the last digit would read
  // back as a different width.
  view.Width = std::nextafter(view.Width, 0.0);
  const auto read = ReadViewJson(ViewToJson(view));
  // The result holds either a view or an error text. The part after << is evaluated only when the
  // check fails, so taking the string does not throw on a good read.
  ASSERT_TRUE(std::holds_alternative<ExploreView>(read)) << std::get<std::string>(read);
  EXPECT_EQ(std::get<ExploreView>(read), view);
  EXPECT_EQ(Draw(std::get<ExploreView>(read)), Draw(view));
  // Covers the ends of the range too: 5e-324 is the smallest positive double and
  // 1.7976931348623157e308 the largest finite one.
  for (double value : {0.1, 1.0 / 3.0, -1e-300, 5e-324, 1.7976931348623157e308, -0.0}) {
    const std::string text = FormatExact(value);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
    // 24 characters are the longest case: sign, 17 digits, point, e, exponent sign and three
    // exponent digits, as in -1.7976931348623157e-308.
    EXPECT_LE(text.size(), 24u);
  }
}

TEST(ExploreViewFile, BadFilesSayWhatIsWrong) {
  const std::string good = ViewToJson(Find(7));
  // Swaps the first occurrence only. A pattern that is not found fails the test here, since the
  // unchanged text is a good file and the case would otherwise fail further on with a misleading
  // message.
  const auto replaced = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  // The width member from its key to the end of its line, comma included, which is why the
  // replacements below end in a comma too. This relies on ViewToJson ending that member with a
  // line break.
  const std::string width = good.substr(good.find("\"width\""), good.find('\n', good.find("\"width\"")) - good.find("\"width\""));
  // Each case damages one thing and names a piece of the message expected for it. The filter case
  // puts a 9 before the id, so 7 would become 97; the formula case adds a second member of that
  // name before julia.
  const struct {
    std::string text, says;
  } cases[] = {
      {"", "JSON line 1"},
      {"[1, 2]", "one JSON object"},
      {replaced("\"tavrinView\": 1", "\"tavrinView\": 2"), "tavrinView"},
      {replaced(width, "\"width\": 0.5,"), "width: expected a decimal string"},
      {replaced(width, "\"width\": \"wide\","), "width: not a finite decimal"},
      {replaced(width, "\"width\": \"-1\","), "width: must be above 0"},
      {replaced(width, "\"width\": \"1e999\","), "width: not a finite decimal"},
      {replaced("\"depth\"", "\"deep\""), "\"depth\" is missing"},
      {replaced("\"outsideFilter\": {\"id\": ", "\"outsideFilter\": {\"id\": 9"), "outsideFilter id"},
      {replaced("\"palette\": \"parameter-file\"", "\"palette\": \"mine\""), "palette"},
      {replaced("\"palette\": \"parameter-file\"", "\"palette\": \"../mine.gpl\""), "palette"},
      {replaced("\"palette\": \"parameter-file\"", "\"palette\": \".gpl\""), "palette"},
      {replaced("\"julia\"", "\"formula\": 1, \"julia\""), "given twice"},
      {replaced("\"seed\": \"", "\"seed\": \"-"), "seed"},
  };
  for (const auto& c : cases) {
    const auto read = ReadViewJson(c.text);
    ASSERT_TRUE(std::holds_alternative<std::string>(read)) << c.text;
    // Only a fragment is looked for, so the rest of the message can be reworded without breaking
    // the test.
    EXPECT_NE(std::get<std::string>(read).find(c.says), std::string::npos) << std::get<std::string>(read);
  }
}

// ---- Probes -------------------------------------------------------------------------------------

ExploreView Mandelbrot(double re, double im, double width) {
  // Starts from a found view so that the members not set below, such as the filters, hold usable
  // values. The probes therefore also depend on what seed 1 finds.
  ExploreView v = Find(1);
  v.FormulaId = 0;
  v.P1Re = v.P1Im = 0;
  v.CentreRe = re;
  v.CentreIm = im;
  v.Width = width;
  v.Bailout = 4;
  return v;
}

// The iteration limit is an argument of its own, so a test can probe one view at different limits
// without touching the view's depth.
Probe ProbeOf(const ExploreView& v, double limit) {
  Probe probe;
  RenderProbe(v, limit, 80, 45, Loaded(), {}, probe);
  return probe;
}

TEST(ExploreProbe, RefusesFlatInsideAndUniformPicturesAndTakesTheBoundary) {
  EXPECT_EQ(JudgeProbe(ProbeOf(Mandelbrot(-0.2, 0.0, 0.1), 500)), ProbeVerdict::InsideOnly);  // main cardioid
  // Any refusal will do here: the test does not fix which verdict a far outside view gets.
  EXPECT_NE(JudgeProbe(ProbeOf(Mandelbrot(30.0, 30.0, 0.01), 500)), ProbeVerdict::Good);      // far outside
  EXPECT_EQ(JudgeProbe(ProbeOf(Mandelbrot(-0.7435669, 0.1314023, 0.003), 2000)), ProbeVerdict::Good);  // seahorses

  Probe flat;  // one colour over half the picture, varied counts elsewhere
  flat.Width = 20;
  flat.Height = 10;
  flat.Limit = 100;
  // 20 x 10 = 200 pixels. The counts run 0 to 49 four times over; the first 100 pixels share
  // colour 7 and the other 100 have colours 100 to 199, one each.
  for (int i = 0; i < 200; ++i) {
    flat.Iter.push_back(i % 50);
    flat.Inside.push_back(0);
    flat.Colour.push_back(i < 100 ? 7u : static_cast<uint32_t>(i));
  }
  EXPECT_EQ(JudgeProbe(flat), ProbeVerdict::Flat);
  // Gives the first half the colours 1000 to 1099, so no colour repeats. The counts stay as they
  // were, so the change of verdict comes from the colours alone.
  for (int i = 0; i < 100; ++i) flat.Colour[static_cast<size_t>(i)] = static_cast<uint32_t>(1000 + i);
  EXPECT_EQ(JudgeProbe(flat), ProbeVerdict::Good);
  // Counts 0 to 25 become 3 and 26 to 49 become 4. With two neighbouring counts left the picture
  // is refused as Uniform, although its 200 colours still differ.
  for (double& iter : flat.Iter) iter = 3 + (iter > 25 ? 1 : 0);
  EXPECT_EQ(JudgeProbe(flat), ProbeVerdict::Uniform);
}

TEST(ExploreProbe, CandidatesLieOnTheBoundary) {
  Probe half;  // inside on the left half, escaping with one count on the right
  half.Width = 40;
  half.Height = 20;
  half.Limit = 100;
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      half.Inside.push_back(x < 20 ? 1 : 0);
      half.Iter.push_back(x < 20 ? 0 : 9);
      half.Colour.push_back(0);
    }
  const std::vector<ProbeCandidate> candidates = BoundaryCandidates(half);
  // Two columns times rows 2 to 17 makes 2 * 16 = 32. Both sides of the edge count, the last
  // inside column and the first escaping one.
  ASSERT_EQ(candidates.size(), 2u * (20 - 4));  // columns 19 and 20, rows clear of the margins
  for (const ProbeCandidate& c : candidates) {
    EXPECT_TRUE(c.X == 19 || c.X == 20) << c.X;
    EXPECT_GE(c.Y, 2);
    EXPECT_LT(c.Y, 18);
  }
}

TEST(ExploreProbe, DepthFollowsTheEscapeCounts) {
  // Sets only the limit and the per-pixel lists, leaving width and height at their defaults. Each
  // count is pushed together with its inside flag, which keeps the two lists the same length.
  const auto probeWith = [](std::vector<double> counts, int insidePixels, double limit) {
    Probe p;
    p.Limit = limit;
    for (double c : counts) p.Iter.push_back(c), p.Inside.push_back(0);
    for (int i = 0; i < insidePixels; ++i) p.Iter.push_back(0), p.Inside.push_back(1);
    return p;
  };
  // With the counts 1 to 1000 a percentile can be read off directly: the 99.5th is 995.
  std::vector<double> spread;
  for (int i = 1; i <= 1000; ++i) spread.push_back(i);
  // 995 * 1.5 = 1492.5, rounded up to 1493, plus 32 gives 1525: within the limit of 4000, but
  // above 1000, where the probe counts as starved. The 500 inside pixels must stay out of the
  // percentile, as their zeros would pull it down. By the same rule {2, 3, 4} gives at most 4 *
  // 1.5 + 32 = 38, which is raised to 64.
  const struct {
    Probe probe;
    double depth;
    bool starved;
  } cases[] = {
      {probeWith(spread, 500, 4000), std::ceil(995.0 * 1.5) + 32, false},  // 99.5th percentile, half again, 32 more
      {probeWith(spread, 500, 1000), std::ceil(995.0 * 1.5) + 32, true},   // the limit cut escapes short
      {probeWith({2, 3, 4}, 10, 256), 64, false},                          // never below 64
      {probeWith({1e6}, 0, 1e6), kMaxExploreDepth, false},                 // never above the cap
      {probeWith({}, 50, 700), 700, false},                                // nothing escaped: its own limit
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DepthFromProbe(c.probe), c.depth);
    EXPECT_EQ(ProbeStarved(c.probe), c.starved);
  }
}

// ---- Tables -------------------------------------------------------------------------------------

TEST(ExploreTables, EveryScenesLookIsALookAndEveryFormulaCanComeUp) {
  // Compares the lists in order, so the same filters in another order do not match. The sizes are
  // checked first, which keeps look[i] in range. The scene's filter is rebuilt as a ViewFilter
  // with its second member true, so a look holding false there does not match either.
  const auto same = [](std::span<const SceneFilter> scene, std::span<const ViewFilter> look) {
    if (scene.size() != look.size()) return false;
    for (size_t i = 0; i < scene.size(); ++i) {
      const ViewFilter f{scene[i].FilterId, true, scene[i].P1, scene[i].P2, scene[i].P3, scene[i].P4, scene[i].P5};
      if (!(f == look[i])) return false;
    }
    return true;
  };
  for (const ScenePreset& scene : ScenePresets()) {
    bool found = false;
    for (const ExploreLook& look : ExploreLooks()) {
      // The outside filter and both lists must agree within one and the same look; matches spread
      // over several looks do not count.
      found |= look.OutsideFilterId == scene.OutsideFilterId && same(SceneFilterList(scene.OutsideList), look.OutsideList) &&
               same(SceneFilterList(scene.InsideList), look.InsideList);
    }
    EXPECT_TRUE(found) << "scene of formula " << int(scene.FormulaId);
  }
  std::set<uint8_t> explored;
  for (const ExploreFormula& f : ExploreFormulas()) {
    EXPECT_GT(f.Weight, 0);
    explored.insert(f.Id);
  }
  // A formula added to the table must get a row in ExploreFormulas as well, or this fails. The
  // cast makes the id print as a number, since a uint8_t would print as a character.
  for (const FormulaRow& row : FormulaTable()) EXPECT_TRUE(explored.count(row.Id)) << int(row.Id);
}

TEST(ExploreTables, TheViewTakesOnlyTheFormulasAskedFor) {
  // Formula 0 (no parameter), and 16, whose seed comes from another formula's plane.
  const std::pair<bool (*)(uint8_t), uint8_t> asked[] = {{[](uint8_t id) { return id == 0; }, 0},
                                                         {[](uint8_t id) { return id == 16; }, 16}};
  // Each predicate lets a single id through, so the formula found is known in advance for every
  // seed. The lambdas capture nothing, which lets them convert to plain function pointers.
  for (const auto& [allowed, formula] : asked) {
    for (uint64_t seed : {3u, 4u, 5u}) {
      ExploreOptions options{kW, kH, {}, {}};
      options.FormulaAllowed = allowed;
      const ExploreView view = FindView(Loaded(), seed, options);
      EXPECT_EQ(view.FormulaId, formula) << "seed " << seed;
      // Of the two, formula 16 must come as a Julia view and formula 0 must not.
      EXPECT_EQ(view.Julia, formula == 16) << "seed " << seed;
    }
  }
}

// ---- Palettes -----------------------------------------------------------------------------------

namespace fs = std::filesystem;

// A GIMP palette of `count` colours running from one end of the cube to another.
std::string Gpl(int count, int tint) {
  std::string text = "GIMP Palette\nName: test\n#\n";
  // Needs a count of at least 2, as count - 1 is the divisor. Red climbs from 0 to 255 while blue
  // falls; for 5 colours red is 0, 63, 127, 191, 255. Green goes up by 7 each time and wraps at
  // 256.
  for (int i = 0; i < count; ++i) {
    text += std::to_string(i * 255 / (count - 1)) + " " + std::to_string((i * 7 + tint) % 256) + " " +
            std::to_string(255 - i * 255 / (count - 1)) + "\tcolour\n";
  }
  return text;
}

std::string Map(int tint) {
  std::string text;
  for (int i = 0; i < 256; ++i) text += std::to_string(i) + " " + std::to_string((i + tint) % 256) + " 9\n";
  return text;
}

// A palettes folder of good files, bad ones and others the reader must leave alone.
struct PaletteFolderFixture {
  // The process id keeps test processes running side by side out of each other's folder.
  fs::path folder = fs::temp_directory_path() / ("tavrin_palettes_" + std::to_string(::getpid()));
  PaletteFolderFixture() {
    fs::remove_all(folder);
    // Makes the palettes folder and, inside it, a folder with a palette's extension, which the
    // reader must pass over without listing it as skipped.
    fs::create_directories(folder / "folder.gpl");
    // "one colour.gpl" is a two-colour palette cut at the start of its last line, "255 7 0". The
    // 90 characters kept of "short.map" hold 13 whole lines and end inside the next, at "13 14".
    const std::pair<const char*, std::string> files[] = {
        {"warm.gpl", Gpl(5, 40)},           {"Cool.GPL", Gpl(300, 90)},       {"sea.map", Map(17)},
        {"big.gpl", Gpl(16384, 3)},  // room to cycle at the views' depths
        {"empty.gpl", ""},                  {"one colour.gpl", Gpl(2, 0).substr(0, Gpl(2, 0).rfind("255 "))},
        {"short.map", Map(1).substr(0, 90)}, {"broken.gpl", "GIMP Palette\n1 2 x\n"},
        {"quo\"te.gpl", Gpl(4, 1)},         {"notes.txt", Gpl(4, 2)},
    };
    // The stream is a temporary, so each file is flushed and closed before the next one is opened
    // and before any test reads the folder.
    for (const auto& [name, text] : files) std::ofstream(folder / name, std::ios::binary) << text;
  }
  // Runs as well when an ASSERT leaves the test early, so the folder is not left behind.
  ~PaletteFolderFixture() { fs::remove_all(folder); }
};

TEST(ExplorePalettes, TheFolderGivesItsGoodPalettesSortedAndSkipsTheRest) {
  PaletteFolderFixture f;
  const PaletteFolderContents read = ReadPaletteFolder(f.folder);
  // Sorted by character code, with capitals before small letters, so "Cool.GPL" comes ahead of
  // "big.gpl". Its extension also shows that case does not matter there.
  EXPECT_EQ(PaletteNames(read.Palettes), (std::vector<std::string>{"Cool.GPL", "big.gpl", "sea.map", "warm.gpl"}));
  ASSERT_EQ(read.Palettes.size(), 4u);
  EXPECT_EQ(read.Palettes[0].Colours.size(), 300u);
  EXPECT_EQ(read.Palettes[1].Colours.size(), 16384u);
  EXPECT_EQ(read.Palettes[2].Colours.size(), 256u);
  ASSERT_EQ(read.Palettes[3].Colours.size(), 5u);
  // Red and blue are at opposite ends in this colour, so a reader that swapped the two would fail
  // here.
  const PaletteEntry last = read.Palettes[3].Colours[4];  // "255 68 0": red, green, blue
  EXPECT_EQ(last.Red, 255);
  EXPECT_EQ(last.Green, (4 * 7 + 40) % 256);
  EXPECT_EQ(last.Blue, 0);
  // Ten files: four good, five reported, and notes.txt, which like the folder named folder.gpl is
  // passed over without a word.
  ASSERT_EQ(read.Skipped.size(), 5u) << "empty, one colour, short, broken, the quote";
  for (const char* name : {"empty.gpl: ", "one colour.gpl: ", "short.map: ", "broken.gpl: ", "quo\"te.gpl: "}) {
    EXPECT_TRUE(std::any_of(read.Skipped.begin(), read.Skipped.end(),
                            [&](const std::string& s) { return s.starts_with(name); }))
        << name;
  }
  // No folder, or none named: nothing, and nothing thrown.
  EXPECT_TRUE(ReadPaletteFolder(f.folder / "none").Palettes.empty());
  EXPECT_TRUE(ReadPaletteFolder(fs::path()).Palettes.empty());
}

TEST(ExplorePalettes, TheChoiceFollowsTheSeedAndTheNamesAndCoversThemAll) {
  const std::vector<std::string> names = {"a.gpl", "b.map", "c.gpl", "d.gpl"};
  std::map<std::string, int> taken;
  ExploreSequence sequence(3);
  for (int i = 0; i < 500; ++i) {
    const uint64_t seed = sequence.NextSeed();
    const std::string choice = ChoosePalette(seed, names);
    // A fresh copy of the list must give the same choice: it rests on the names, not on where they
    // are stored.
    EXPECT_EQ(choice, ChoosePalette(seed, std::vector<std::string>(names))) << seed;
    EXPECT_EQ(ChoosePalette(seed, {}), kFilePalette);
    ++taken[choice];
  }
  ASSERT_EQ(taken.size(), names.size() + 1) << "the file's palette and every imported one come up";
  // Five choices over 500 seeds make 100 each on average, so 50 leaves wide room. The sequence
  // starts at a fixed 3, so the counts do not vary between runs.
  for (const auto& [name, count] : taken) EXPECT_GT(count, 50) << name << " is rare: " << count << " of 500";

  // The view takes the choice and is otherwise the view found without palettes.
  for (uint64_t seed : {7u, 8u, 9u}) {
    const ExploreView plain = Find(seed);
    ExploreView imported = FindView(Loaded(), seed, ExploreOptions{kW, kH, {}, names});
    EXPECT_EQ(imported.Palette, ChoosePalette(seed, names));
    // Levels the one member allowed to differ, so the comparison shows that choosing a palette
    // does not disturb the rest of the search.
    imported.Palette = plain.Palette;
    EXPECT_EQ(imported, plain) << seed;
  }
}

// The picture drawn as the show draws the view, then colour cycling's frames of it.
std::vector<std::vector<uint32_t>> CycleFrames(const ExploreView& view, const ViewPalettes& palettes, bool& applied) {
  RenderParams p;
  LoadParamFile(p, "", MissingParamFile::Leave, kW, kH);
  applied = ApplyView(view, p, palettes);
  HeadlessHost host(kW, kH);
  RenderImage(p, host, ComputeContextFromEnvironment());
  // The drawn picture is always the first entry, so a size above 1 means that at least one cycled
  // frame was made.
  std::vector<std::vector<uint32_t>> frames{host.window};
  for (int32_t k : {0, 1, 5, 40}) {
    std::vector<uint32_t> frame;
    // A step that yields no frame is left out rather than stored empty. The frame can be moved
    // away because each pass declares a new one.
    if (CycleFrameTopDown(p.Grid, p, p, k, frame)) frames.push_back(std::move(frame));
  }
  return frames;
}

TEST(ExplorePalettes, AnImportedPaletteDrawsAndCyclesAsTheFilesOwnOfTheSameColours) {
  PaletteFolderFixture f;
  const std::vector<NamedPalette> imported = ReadPaletteFolder(f.folder).Palettes;
  RenderParams loaded;
  LoadParamFile(loaded, "", MissingParamFile::Leave, kW, kH);
  bool someCycled = false;
  for (const NamedPalette& palette : imported) {
    ExploreView view = Find(7);
    view.Palette = palette.Name;
    bool applied = false;
    const auto frames = CycleFrames(view, ViewPalettes{loaded.Palette, imported}, applied);
    EXPECT_TRUE(applied) << palette.Name;
    someCycled = someCycled || frames.size() > 1;
    // The same colours as the parameter file's own palette: the same picture and frames.
    ExploreView own = view;
    own.Palette = kFilePalette;
    bool ownApplied = false;
    // Here the imported colours stand in as the file's own palette and the imported list is empty,
    // so both routes must lead to the same pixels.
    EXPECT_EQ(frames, CycleFrames(own, ViewPalettes{palette.Colours, {}}, ownApplied)) << palette.Name;
    EXPECT_TRUE(ownApplied);
    // Draw loads the real parameter file's palette for own, unlike the call above. The pictures
    // must differ, or the equal frames would not show that the imported colours were used.
    EXPECT_NE(Draw(view, imported), Draw(own)) << palette.Name;
  }
  EXPECT_TRUE(someCycled) << "no palette left cycling room: the frames were never compared";
  // A palette gone when the view is drawn again: the file's own, and ApplyView says so.
  ExploreView gone = Find(7);
  gone.Palette = "gone.gpl";
  // The flags start at the opposite of the values expected below, so a result that was never
  // written would be noticed.
  bool applied = true;
  bool ownApplied = false;
  const auto goneFrames = CycleFrames(gone, ViewPalettes{loaded.Palette, imported}, applied);
  EXPECT_EQ(goneFrames, CycleFrames(Find(7), ViewPalettes{loaded.Palette, {}}, ownApplied));
  EXPECT_FALSE(applied);
  EXPECT_TRUE(ownApplied);
  EXPECT_EQ(Draw(gone, imported), Draw(Find(7)));
}

TEST(ExplorePalettes, ThePalettesNameRoundTripsThroughTheViewFile) {
  // The fixed name for the file's own palette, a plain file name, and one with non-ASCII letters,
  // a space and a capital extension.
  for (const char* name : {"parameter-file", "warm.gpl", "Ünïcode farben.MAP"}) {
    ExploreView view = Find(7);
    view.Palette = name;
    const auto read = ReadViewJson(ViewToJson(view));
    ASSERT_TRUE(std::holds_alternative<ExploreView>(read)) << std::get<std::string>(read);
    EXPECT_EQ(std::get<ExploreView>(read), view) << name;
  }
}

// ---- History ------------------------------------------------------------------------------------

TEST(ExploreHistory, NamesSortByTimeAndTheOldestGo) {
  EXPECT_EQ(ViewHistoryName(0, 0), "view-19700101-000000-0000.json");
  // Only the last four digits of the number go into the name: 12345 becomes 2345.
  EXPECT_EQ(ViewHistoryName(1797546465, 12345), "view-20261217-222745-2345.json");
  // The number is padded with zeros, so 0009 sorts before 0010 as text. In the next check the time
  // outranks the number: 9999 still comes before 0000 of the following second.
  EXPECT_LT(ViewHistoryName(1797546465, 9), ViewHistoryName(1797546465, 10));
  EXPECT_LT(ViewHistoryName(1797546465, 9999), ViewHistoryName(1797546466, 0));
  EXPECT_FALSE(IsViewHistoryName("notes.json"));
  EXPECT_FALSE(IsViewHistoryName("view-2026121x-222745-2345.json"));

  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("tavrin_views_" + std::to_string(::getpid())) / "views";
  fs::remove_all(folder.parent_path());
  fs::create_directories(folder);
  std::ofstream(folder / "notes.json") << "mine";
  // i / 3 puts views 0 to 2 in the first second, 3 to 5 in the next and 6 in the third, so the
  // order must hold within a second and across seconds. With 5 to keep, views 2 to 6 remain.
  for (uint32_t i = 0; i < 7; ++i) ASSERT_TRUE(KeepViewInHistory(folder, "{}", 1797546465 + i / 3, i, 5));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  // Five views and notes.json, which is neither counted nor removed because its name is not a
  // history name. It sorts first, as n comes before v.
  ASSERT_EQ(left.size(), 6u);
  EXPECT_EQ(left.front(), "notes.json");
  EXPECT_EQ(left[1], ViewHistoryName(1797546465, 2));  // 0 and 1 went
  EXPECT_EQ(left.back(), ViewHistoryName(1797546467, 6));
  fs::remove_all(folder.parent_path());
}

TEST(ExploreHistory, TheKeeperWritesEachViewAndLosesNothingElseWhenItCannot) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("tavrin_keeper_" + std::to_string(::getpid()));
  fs::remove_all(root);
  HistoryFolderKeeper keeper(root / "tavrin" / "views");  // made when missing
  std::set<fs::path> written;
  for (uint64_t seed : {1u, 2u, 3u}) {
    ExploreView view;
    view.Seed = seed;
    // Steps of 1e-13 are far above the spacing of doubles near 0.75, so the three centres differ,
    // but only in digits that a shortened number would lose.
    view.CentreRe = -0.75 + 1e-13 * static_cast<double>(seed);
    keeper.Keep(view);
    ASSERT_TRUE(keeper.LastWritten()) << seed;
    // A set of paths: a name used twice would leave it with fewer than three entries.
    written.insert(*keeper.LastWritten());
    std::ifstream in(*keeper.LastWritten(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, ViewToJson(view));
  }
  EXPECT_EQ(written.size(), 3u) << "views kept within one second overwrote each other";

  // A folder that cannot be made (its parent is a file): nothing kept, nothing thrown.
  std::ofstream(root / "plain-file") << "x";
  // The plain file can be written into root only because the first keeper has already made the
  // folders below it.
  HistoryFolderKeeper blocked(root / "plain-file" / "views");
  EXPECT_NO_THROW(blocked.Keep(ExploreView{}));
  EXPECT_FALSE(blocked.LastWritten());
  fs::remove_all(root);
}

}  // namespace
}  // namespace tavrin
