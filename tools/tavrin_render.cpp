// tavrin-render: renders one scene headless, exactly as the show draws it on the screen, and saves
// the picture and, if asked, the pixel records.
//
//   tavrin-render [--params FILE] [--size WxH] [--scene N] [--depth D] [--p1 RE,IM]
//                 [--formula ID] [--view XMIN,YMIN,XMAX,YMAX] [--bailout B] [--maxiter M]
//                 [--centre RE,IM --width W]
//                 [--png OUT.png] [--bmp OUT.bmp] [--raw OUT.npy] [--grid OUT.npy]
//                 [--frame K OUT.png] [--frame-scale WxH] [--engine scalar|fast] [--threads N] [--time]
//   tavrin-render --view-file FILE [--params FILE] [--palettes DIR] [--size WxH] [outputs as above]
//   tavrin-render --as-is [--params FILE] [--size WxH] [overrides and outputs as above]
//   tavrin-render --explore SEED --out DIR [--count N] [--params FILE] [--palettes DIR] [--size WxH]
//
// Steps: load the parameters (the built-in ones unless --params), set P1 (--p1), run the scene step
// of the show for scene N with depth D and random depth off (an index outside 0..13 keeps the
// file's own scene), apply the overrides (--formula, --view, --bailout, --maxiter), render band by
// band through the headless host, then write the outputs.
//   --centre/--width  the view as a centre and a width, decimal numbers of any length (W like
//                  1.5e-640; the height follows the picture's aspect), in place of --view. A view
//                  whose pixels a double tells apart is drawn by the formula engine; a deeper one
//                  by the deep engine (deep/deep_engine.h: formulas 0 and 2 only, down to about
//                  1e-2400), through the same filters and colouring. --p1 holds over the scene
//                  step's P1 here.
// Outputs:
//   --png / --bmp  the window as the band renderer leaves it (PNG: RGB 8-bit; BMP: 24-bit bottom-up)
//   --raw          the engine's records before any filter
//   --grid         the records after the filters and the colouring's fold
//   --frame K      colour-cycling frame K (0 first, up to 32767) of the rendered picture, as PNG;
//                  when the palette leaves cycling without frames, the show's message and status 1
//   --frame-scale  that frame scaled to WxH as another monitor of the show shows it (its filter,
//                  its rounding)
// How it computes (the same choice the show makes; the picture is the same with every choice):
//   --engine       fast (the default) or scalar, the reference engine
//   --threads      threads for the engine, the filters and the colouring, 1 to 64 (default: one
//                  per processor core)
//   --time         prints "render_seconds S" on standard output: loading the parameters and
//                  rendering, without writing any file
// Explored views (explore/):
//   --view-file    draws a kept view file in place of a scene (exactly as the show drew it); the
//                  scene options (--scene, --depth, --p1, --formula, --view, --bailout, --maxiter)
//                  do not go with it
//   --explore      finds N views (--count, default 1) from the sequence of SEED, the same views for
//                  the same seed and aspect, and writes each as DIR/view-NNNN.json with its picture
//                  DIR/view-NNNN.png beside it (--out, made when missing)
//   --palettes     the palettes folder the views take their palettes from (explore/palette_folder.h),
//                  by default the show's: $XDG_DATA_HOME/tavrin/palettes, else
//                  ~/.local/share/tavrin/palettes. A kept view whose palette is not there (or no
//                  longer reads) is drawn with the parameter file's palette, and stderr says so.
//   --as-is       draws the parameter file as it is: no scene step, so its own depth (MaxIter) and
//                 filter lists count (the file tavrin-params from-view makes of a view draws the
//                 view this way); --scene and --depth do not go with it
// The .npy files are NumPy format 1.0, little-endian structured arrays of shape (height, width).
//
// Exit status: 0 done, 2 bad arguments (one line on stderr naming the argument; nothing written),
// 1 the render or a write failed.
#include <CLI/CLI.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.h"
#include "common/numeric.h"
#include "common/option_value.h"
#include "common/random.h"
#include "deep/deep_engine.h"
#include "explore/explorer.h"
#include "explore/palette_folder.h"
#include "explore/view.h"
#include "formula/compute_context.h"
#include "image/colour_cycling.h"
#include "image/filters.h"
#include "image/load_param_file.h"
#include "image/render_params.h"
#include "platform/headless/headless_host.h"
#include "platform/x11/hack_options.h"
#include "show/band_renderer.h"
#include "show/deep_records.h"
#include "display/picture_scaler.h"
#include "show/scene_presets.h"
#include "show/scene_transitions.h"
#include "startup/settings.h"
#include "tools/png_file.h"
#include "tools/view_json.h"

namespace tavrin {
namespace {

constexpr const char* kToolName = "tavrin-render";
constexpr int kExitBadArguments = 2;
constexpr int kExitFailed = 1;
// The filters count lines and columns in 16 bits.
constexpr int32_t kMaxSide = 32767;

struct Options {
  std::optional<std::string> params;
  int32_t width = 1920;
  int32_t height = 1080;
  int16_t scene = -1;  // the file's own scene
  int16_t depth = 10;
  std::optional<std::array<double, 2>> p1;
  std::optional<uint8_t> formula;
  std::optional<std::array<double, 4>> view;
  std::optional<std::array<std::string, 2>> centre;  // --centre, with width
  std::optional<std::string> deepWidth;               // --width
  std::optional<double> bailout;
  std::optional<double> maxIter;
  std::optional<std::string> png;
  std::optional<std::string> bmp;
  std::optional<std::string> raw;
  std::optional<std::string> grid;
  std::optional<int32_t> frame;  // colour-cycling frame, with frameOut
  std::string frameOut;
  std::optional<std::array<int32_t, 2>> frameScale;  // --frame's picture scaled to this size
  ComputeContext compute = ComputeContextFromEnvironment();  // as the show makes it, then the options
  bool time = false;
  bool asIs = false;                    // --as-is: no scene step
  std::optional<ExploreView> keptView;  // --view-file
  std::optional<uint64_t> exploreSeed;  // --explore
  int32_t exploreCount = 1;
  std::string exploreOut;
  std::optional<std::string> palettes;  // --palettes
};

// A bad argument: the message names it.
using UsageError = OptionError;

// ---------------------------------------------------------------------------------------------
// Arguments. CLI11 does the syntax (names, values, --name=value, --help); each option's take
// function below turns its text into the option's field and names the option in its errors.

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

double Number(const std::string& option, std::string_view text) {
  const std::optional<double> v = ParseStrict(text);
  if (!v) throw UsageError{option + ": not a number: \"" + std::string(text) + "\""};
  return *v;
}

int16_t Whole16(const std::string& option, std::string_view text) {
  return static_cast<int16_t>(
      WholeOptionValue(option, text, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

template <size_t N>
std::array<double, N> Numbers(const std::string& option, std::string_view text, const char* form) {
  const auto parts = Split(text, ',');
  if (parts.size() != N) throw UsageError{option + ": expected " + form + ", got \"" + std::string(text) + "\""};
  std::array<double, N> out{};
  for (size_t i = 0; i < N; ++i) out[i] = Number(option, parts[i]);
  return out;
}

std::array<int32_t, 2> Size(const std::string& n, const std::string& v) { return SizeOptionValue(n, v, kMaxSide); }

void TakeSize(Options& o, const std::string& n, const std::string& v) {
  const std::array<int32_t, 2> size = Size(n, v);
  o.width = size[0];
  o.height = size[1];
}

// An option with one value: `take` gets the option's name and the value.
using Take = std::function<void(const std::string& name, const std::string& value)>;
void AddValueOption(CLI::App& app, const std::string& name, const std::string& form, const std::string& help, Take take) {
  app.add_option_function<std::string>(name, [name, take](const std::string& v) { take(name, v); }, help)
      ->type_name(form);
}

// A value that is empty or starts with "--" is a forgotten value, not a value.
const CLI::Validator kPresentValue(
    [](std::string& v) -> std::string {
      if (v.empty()) return "empty value";
      if (v.rfind("--", 0) == 0) return "missing value (found \"" + v + "\")";
      return "";
    },
    "", "present value");

// Seeds are whole numbers the option parser takes (int64 at most).
constexpr int64_t kMaxExploreSeed = std::numeric_limits<int64_t>::max();

ExploreView ReadViewFile(const std::string& option, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (!in.is_open() || !(text << in.rdbuf())) throw UsageError{option + ": cannot read \"" + path + "\""};
  auto read = ReadViewJson(text.str());
  if (auto* error = std::get_if<std::string>(&read)) throw UsageError{option + ": " + path + ": " + *error};
  return std::get<ExploreView>(read);
}

// Every option of the tool, one a line. A new output (a colour-cycling frame, say) is one more
// line here and one more step in WriteOutputs; a plain typed option can also bind a field of
// Options directly (app.add_option("--threads", o.threads, ...)->check(CLI::Range(1, 64))).
void AddOptions(CLI::App& app, Options& o, std::vector<std::string>& frameArgs) {
  using S = const std::string&;
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);  // the last one counts
  AddValueOption(app, "--params", "FILE", "parameter file (default: the built-in parameters)",
                 [&o](S, S v) { o.params = v; });
  AddValueOption(app, "--size", "WxH", "picture size, 1 to 32767 each way (default 1920x1080)",
                 [&o](S n, S v) { TakeSize(o, n, v); });
  AddValueOption(app, "--scene", "N", "scene 0..13; other values draw the file's own scene (default)",
                 [&o](S n, S v) { o.scene = Whole16(n, v); });
  AddValueOption(app, "--depth", "D", "depth setting (default 10)", [&o](S n, S v) { o.depth = Whole16(n, v); });
  AddValueOption(app, "--p1", "RE,IM", "formula parameter P1, set before the scene step",
                 [&o](S n, S v) { o.p1 = Numbers<2>(n, v, "RE,IM"); });
  AddValueOption(app, "--formula", "ID", "formula number after the scene step",
                 [&o](S n, S v) { o.formula = static_cast<uint8_t>(WholeOptionValue(n, v, 0, 255)); });
  AddValueOption(app, "--view", "XMIN,YMIN,XMAX,YMAX", "view rectangle after the scene step",
                 [&o](S n, S v) { o.view = Numbers<4>(n, v, "XMIN,YMIN,XMAX,YMAX"); });
  AddValueOption(app, "--centre", "RE,IM", "centre of the view, decimal numbers of any length (with --width)",
                 [&o](S n, S v) {
                   const auto parts = Split(v, ',');
                   if (parts.size() != 2) throw UsageError{n + ": expected RE,IM, got \"" + v + "\""};
                   o.centre = {std::string(parts[0]), std::string(parts[1])};
                 });
  AddValueOption(app, "--width", "W", "width of the view around --centre, a decimal number (e.g. 1.5e-640)",
                 [&o](S, S v) { o.deepWidth = v; });
  AddValueOption(app, "--bailout", "B", "escape threshold after the scene step",
                 [&o](S n, S v) { o.bailout = Number(n, v); });
  AddValueOption(app, "--maxiter", "M", "iteration limit after the scene step",
                 [&o](S n, S v) { o.maxIter = Number(n, v); });
  AddValueOption(app, "--png", "OUT.png", "the picture as PNG", [&o](S, S v) { o.png = v; });
  AddValueOption(app, "--bmp", "OUT.bmp", "the picture as 24-bit BMP", [&o](S, S v) { o.bmp = v; });
  AddValueOption(app, "--raw", "OUT.npy", "the engine's records before any filter", [&o](S, S v) { o.raw = v; });
  AddValueOption(app, "--grid", "OUT.npy", "the records after the filters and the fold", [&o](S, S v) { o.grid = v; });
  AddValueOption(app, "--engine", "scalar|fast", "the engine: fast (default) or the scalar reference",
                 [&o](S n, S v) {
                   if (v != "scalar" && v != "fast") throw UsageError{n + ": expected scalar or fast, got \"" + v + "\""};
                   o.compute.Kind = v == "fast" ? EngineKind::Fast : EngineKind::Scalar;
                 });
  AddValueOption(app, "--threads", "N", "threads for engine, filters and colouring, 1 to 64 (default: all cores)",
                 [&o](S n, S v) { o.compute.Threads = static_cast<int>(WholeOptionValue(n, v, 1, 64)); });
  app.add_flag("--as-is", o.asIs, "draw the parameter file as it is, without the scene step (its own depth and lists)");
  app.add_flag("--time", o.time, "print \"render_seconds S\": parameters and render, no file written");
  app.add_option("--frame", frameArgs, "colour-cycling frame K (0 to 32767) as PNG")
      ->type_name("K OUT.png")
      ->type_size(2)
      ->expected(1, 1)
      ->multi_option_policy(CLI::MultiOptionPolicy::Throw);  // two values: no "last one" to take
  AddValueOption(app, "--view-file", "FILE", "draw a kept view file in place of a scene",
                 [&o](S n, S v) { o.keptView = ReadViewFile(n, v); });
  AddValueOption(app, "--explore", "SEED", "find --count views from this seed's sequence, written to --out",
                 [&o](S n, S v) { o.exploreSeed = static_cast<uint64_t>(WholeOptionValue(n, v, 0, kMaxExploreSeed)); });
  AddValueOption(app, "--count", "N", "views --explore writes, 1 to 100000 (default 1)",
                 [&o](S n, S v) { o.exploreCount = static_cast<int32_t>(WholeOptionValue(n, v, 1, 100000)); });
  AddValueOption(app, "--out", "DIR", "the folder --explore writes its views into", [&o](S, S v) { o.exploreOut = v; });
  AddValueOption(app, "--palettes", "DIR", "the palettes folder of --view-file and --explore (default: the show's)",
                 [&o](S, S v) { o.palettes = v; });
  AddValueOption(app, "--frame-scale", "WxH", "--frame's picture scaled to WxH as another monitor shows it",
                 [&o](S n, S v) { o.frameScale = Size(n, v); });
  for (CLI::Option* option : app.get_options()) {
    if (option->get_items_expected_max() > 0) option->check(kPresentValue);
  }
}

void PrintUsage(std::ostream& out, const CLI::App& app) { out << app.help(); }

// --view-file draws the view as kept, and --explore its own views: scene options would be ignored.
void CheckExploreOptions(const CLI::App& app, const Options& o) {
  const bool view = o.keptView.has_value(), explore = o.exploreSeed.has_value();
  if (view && explore) throw UsageError{"--view-file: does not go with --explore"};
  if (o.asIs) {
    for (const char* name : {"--scene", "--depth", "--view-file", "--explore"})
      if (app.count(name) > 0) throw UsageError{std::string(name) + ": does not go with --as-is"};
  }
  if (!view && !explore) {
    for (const char* name : {"--count", "--out"})
      if (app.count(name) > 0) throw UsageError{std::string(name) + ": needs --explore"};
    if (app.count("--palettes") > 0) throw UsageError{"--palettes: needs --view-file or --explore"};
    return;
  }
  const char* which = view ? "--view-file" : "--explore";
  for (const char* name :
       {"--scene", "--depth", "--p1", "--formula", "--view", "--bailout", "--maxiter", "--centre", "--width"})
    if (app.count(name) > 0) throw UsageError{std::string(name) + ": does not go with " + which};
  if (view) {
    for (const char* name : {"--count", "--out"})
      if (app.count(name) > 0) throw UsageError{std::string(name) + ": does not go with --view-file"};
    return;
  }
  for (const char* name : {"--raw", "--grid", "--frame", "--png", "--bmp", "--time"})
    if (app.count(name) > 0) throw UsageError{std::string(name) + ": does not go with --explore"};
  if (o.exploreOut.empty()) throw UsageError{"--explore: needs --out DIR"};
}

DeepView DeepViewOf(const Options& o) { return DeepView{(*o.centre)[0], (*o.centre)[1], *o.deepWidth}; }

Options ParseArguments(int argc, char** argv, bool& helpShown) {
  Options o;
  std::vector<std::string> frameArgs;
  CLI::App app{"Renders one scene headless, exactly as the show draws it.", kToolName};
  AddOptions(app, o, frameArgs);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    PrintUsage(std::cout, app);
    helpShown = true;
    return o;
  } catch (const CLI::ParseError& e) {
    throw UsageError{e.what()};
  }
  if (!frameArgs.empty()) {
    if (frameArgs.size() != 2) throw UsageError{"--frame: expected K OUT.png"};
    // The show draws at most CycleInterval + 1 frames, CycleInterval being 16-bit.
    o.frame = static_cast<int32_t>(WholeOptionValue("--frame", frameArgs[0], 0, std::numeric_limits<int16_t>::max()));
    o.frameOut = frameArgs[1];
  }
  if (o.frameScale && !o.frame) throw UsageError{"--frame-scale: needs --frame"};
  if (o.centre.has_value() != o.deepWidth.has_value()) {
    throw UsageError{o.centre ? "--centre: needs --width" : "--width: needs --centre"};
  }
  if (o.centre && o.view) throw UsageError{"--view: does not go with --centre"};
  if (o.centre) {
    try {
      ViewFitsDouble(DeepViewOf(o), ScreenSize{o.width, o.height});  // checks the numbers
    } catch (const TavrinError& e) {
      throw UsageError{std::string("--centre/--width: ") + e.what()};
    }
  }
  CheckExploreOptions(app, o);
  return o;
}

// ---------------------------------------------------------------------------------------------
// Parameters.

// Loads the parameters as the show does: a file that cannot serve gives way to the built-in ones.
// A file that is not there or cannot be read is a bad argument.
void LoadParameters(const Options& o, RenderParams& p) {
  const ParamLoadResult r =
      LoadParamFile(p, o.params.value_or(""), MissingParamFile::Leave, o.width, o.height);
  if (r.OutOfMemory) throw std::bad_alloc();
  if (!o.params || !r.Rejected) return;
  const ParamFileFault fault = r.Rejected->Fault;
  if (fault == ParamFileFault::Missing || fault == ParamFileFault::Unreadable) {
    throw UsageError{"--params: cannot read \"" + *o.params + "\""};
  }
  std::cerr << kToolName << ": " << *o.params << " cannot serve (" << DescribeParamFileFault(fault)
            << "); using the built-in parameters, as the show does\n";
}

// The palettes of --view-file and --explore: the loaded file's own and the folder's.
ViewPalettes ReadPalettes(const Options& o, const RenderParams& p, std::vector<std::string>* skipped) {
  const std::string folder = o.palettes ? *o.palettes : x11::PaletteFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  PaletteFolderContents read = ReadPaletteFolder(folder);
  if (skipped) *skipped = std::move(read.Skipped);
  return ViewPalettes{p.Palette, std::move(read.Palettes)};
}

// ---------------------------------------------------------------------------------------------
// The render.

// Keeps a copy of every band's records as they pass: raw after the engine, grid after colouring.
class RecordKeeper : public RenderObserver {
 public:
  RecordKeeper(int32_t width, int32_t height, bool keepRaw, bool keepGrid) : width_(width) {
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (keepRaw) raw.assign(n, PixelRecord{});
    if (keepGrid) grid.assign(n, PixelRecord{});
  }
  void OnBandComputed(RenderParams& p, int32_t first, int32_t last) override { Keep(raw, p, first, last); }
  void OnBandColoured(RenderParams& p, int32_t first, int32_t last) override { Keep(grid, p, first, last); }

  std::vector<PixelRecord> raw;
  std::vector<PixelRecord> grid;

 private:
  void Keep(std::vector<PixelRecord>& into, RenderParams& p, int32_t first, int32_t last) {
    if (into.empty()) return;
    for (int32_t y = first; y <= last; ++y) {
      const PixelRecord* row = p.Grid.RecordRow(y);
      std::copy(row, row + width_, into.begin() + static_cast<std::ptrdiff_t>(y) * width_);
    }
  }
  int32_t width_;
};

struct RenderResult {
  RenderParams params;
  std::unique_ptr<HeadlessHost> host;
  std::unique_ptr<RecordKeeper> records;
};

void PrepareSceneWithOverrides(const Options& o, RenderParams& p);

std::unique_ptr<RenderResult> Render(const Options& o) {
  auto result = std::make_unique<RenderResult>();
  RenderParams& p = result->params;
  LoadParameters(o, p);

  if (o.p1) {
    p.P1Re = (*o.p1)[0];
    p.P1Im = (*o.p1)[1];
  }
  if (o.keptView) {
    std::vector<std::string> skipped;
    if (!ApplyView(*o.keptView, p, ReadPalettes(o, p, &skipped))) {
      std::string why = "not in the palettes folder";
      for (const std::string& s : skipped)
        if (s.starts_with(o.keptView->Palette + ": ")) why = "skipped: " + s.substr(o.keptView->Palette.size() + 2);
      std::cerr << kToolName << ": palette \"" << o.keptView->Palette << "\" " << why
                << "; drawn with the parameter file's palette\n";
    }
  } else {
    PrepareSceneWithOverrides(o, p);
  }
  // A centre and width: the double engine while a double tells the pixels apart, else the deep one.
  std::unique_ptr<DeepRecords> deep;
  if (o.centre) {
    // The scene step may have drawn a P1 of its own; a view given by its centre keeps the user's.
    if (o.p1) {
      p.P1Re = (*o.p1)[0];
      p.P1Im = (*o.p1)[1];
    }
    const DeepView view = DeepViewOf(o);
    const ScreenSize size{o.width, o.height};
    static_cast<ViewRect&>(p) = DoubleViewRect(view, size);
    if (!ViewFitsDouble(view, size)) {
      if (!HasDeepForm(p.FormulaId)) {
        Raise(ErrorKind::InvalidCall, "formula " + std::to_string(p.FormulaId) +
                                          " has no deep form; it draws only views whose pixels a double tells apart "
                                          "(a spacing of 2^-40 of the centre's size)");
      }
      deep = std::make_unique<DeepRecords>(p, view);
    }
  }
  result->host = std::make_unique<HeadlessHost>(o.width, o.height);
  result->records = std::make_unique<RecordKeeper>(o.width, o.height, o.raw.has_value(), o.grid.has_value());
  RenderImage(p, *result->host, o.compute, result->records.get(), deep.get());
  return result;
}

void PrepareSceneWithOverrides(const Options& o, RenderParams& p) {
  Settings settings;
  settings.PresetIndex = o.scene;
  settings.Depth = o.depth;
  settings.DepthRandom = 0;
  RandomSource random;
  if (!o.asIs) PrepareScene(p, settings, random);
  if (o.formula) p.FormulaId = *o.formula;
  if (o.view) {
    p.XMin = (*o.view)[0];
    p.YMin = (*o.view)[1];
    p.XMax = (*o.view)[2];
    p.YMax = (*o.view)[3];
  }
  if (o.bailout) p.Bailout = *o.bailout;
  if (o.maxIter) p.MaxIter = *o.maxIter;
}

// ---------------------------------------------------------------------------------------------
// Writers. Each returns an error text, empty on success.

// The window's pixels (0x00RRGGBB, top-down) as red, green, blue rows.
std::vector<uint8_t> RgbRows(const HeadlessHost& host, int32_t width, int32_t height) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3u);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t v = host.Pixel(x, y);
      uint8_t* out = &rgb[(static_cast<size_t>(y) * width + x) * 3u];
      out[0] = static_cast<uint8_t>(v >> 16);
      out[1] = static_cast<uint8_t>(v >> 8);
      out[2] = static_cast<uint8_t>(v);
    }
  return rgb;
}

void PutLe(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::string WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out.is_open()) return "cannot create \"" + path + "\"";
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return out ? "" : "writing \"" + path + "\" failed";
}

// 24-bit bottom-up BMP: blue, green, red per pixel, rows padded to 4 bytes.
std::string WriteBmp(const std::string& path, const std::vector<uint8_t>& rgb, int32_t width, int32_t height) {
  const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3u + 3u) & ~3u;
  const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
  std::vector<uint8_t> out;
  out.reserve(54u + imageBytes);
  out.push_back('B');
  out.push_back('M');
  PutLe(out, 54u + imageBytes, 4);  // file size
  PutLe(out, 0, 4);                 // reserved
  PutLe(out, 54, 4);                // offset of the pixels
  PutLe(out, 40, 4);                // BITMAPINFOHEADER
  PutLe(out, static_cast<uint32_t>(width), 4);
  PutLe(out, static_cast<uint32_t>(height), 4);  // positive: bottom-up
  PutLe(out, 1, 2);                               // planes
  PutLe(out, 24, 2);                              // bits per pixel
  PutLe(out, 0, 4);                               // BI_RGB
  PutLe(out, imageBytes, 4);
  PutLe(out, 2835, 4);  // 72 dpi
  PutLe(out, 2835, 4);
  PutLe(out, 0, 4);
  PutLe(out, 0, 4);
  for (int32_t y = height - 1; y >= 0; --y) {
    const uint8_t* row = &rgb[static_cast<size_t>(y) * width * 3u];
    for (int32_t x = 0; x < width; ++x) {
      out.push_back(row[x * 3 + 2]);
      out.push_back(row[x * 3 + 1]);
      out.push_back(row[x * 3 + 0]);
    }
    for (uint32_t pad = static_cast<uint32_t>(width) * 3u; pad < rowBytes; ++pad) out.push_back(0);
  }
  return WriteBytes(path, out);
}

// NumPy format 1.0: magic, version, header length, a dict padded with blanks to a multiple of 64
// bytes and ended by a newline, then the packed little-endian records.
std::string WriteNpy(const std::string& path, const std::vector<PixelRecord>& records, int32_t width, int32_t height) {
  std::string header =
      "{'descr': [('Iter', '<f8'), ('X0', '<f8'), ('Y0', '<f8'), ('X1', '<f8'), ('Y1', '<f8'), "
      "('Inside', '<i4'), ('Xpos', '<f8'), ('Ypos', '<f8')], 'fortran_order': False, 'shape': (" +
      std::to_string(height) + ", " + std::to_string(width) + "), }";
  const size_t preamble = 10;  // magic (6) + version (2) + header length (2)
  const size_t total = (preamble + header.size() + 1 + 63) / 64 * 64;
  header.append(total - preamble - header.size() - 1, ' ');
  header.push_back('\n');

  std::vector<uint8_t> out;
  constexpr size_t kRecordBytes = 7 * 8 + 4;
  out.reserve(total + records.size() * kRecordBytes);
  const char magic[] = "\x93NUMPY";
  out.insert(out.end(), magic, magic + 6);
  out.push_back(1);
  out.push_back(0);
  PutLe(out, header.size(), 2);
  out.insert(out.end(), header.begin(), header.end());
  const auto putDouble = [&out](double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    PutLe(out, bits, 8);
  };
  for (const PixelRecord& r : records) {
    putDouble(r.Iter);
    putDouble(r.X0);
    putDouble(r.Y0);
    putDouble(r.X1);
    putDouble(r.Y1);
    PutLe(out, static_cast<uint32_t>(r.Inside), 4);
    putDouble(r.Xpos);
    putDouble(r.Ypos);
  }
  return WriteBytes(path, out);
}

std::string WriteOutputs(const Options& o, const RenderResult& r) {
  std::string error;
  if ((o.png || o.bmp) && error.empty()) {
    const std::vector<uint8_t> rgb = RgbRows(*r.host, o.width, o.height);
    if (o.png) error = WritePng(*o.png, rgb, o.width, o.height);
    if (o.bmp && error.empty()) error = WriteBmp(*o.bmp, rgb, o.width, o.height);
  }
  if (o.frame && error.empty()) {
    std::vector<uint32_t> frame;
    try {
      if (!CycleFrameTopDown(r.params.Grid, r.params, r.params, *o.frame, frame)) return kNoFramesMessage;
    } catch (const TavrinError& e) {
      return std::string("colour cycling failed: ") + e.what();
    }
    int32_t width = o.width, height = o.height;
    if (o.frameScale) {
      std::vector<uint32_t> scaled(static_cast<size_t>((*o.frameScale)[0]) * static_cast<size_t>((*o.frameScale)[1]));
      PictureScaler scaler(width, height, (*o.frameScale)[0], (*o.frameScale)[1]);
      width = (*o.frameScale)[0];
      height = (*o.frameScale)[1];
      scaler.Scale(frame.data(), o.width, scaled.data(), width, {0, 0, width, height});
      frame.swap(scaled);
    }
    std::vector<uint8_t> rgb(frame.size() * 3u);
    for (size_t i = 0; i < frame.size(); ++i) {
      rgb[i * 3 + 0] = static_cast<uint8_t>(frame[i] >> 16);
      rgb[i * 3 + 1] = static_cast<uint8_t>(frame[i] >> 8);
      rgb[i * 3 + 2] = static_cast<uint8_t>(frame[i]);
    }
    error = WritePng(o.frameOut, rgb, width, height);
  }
  if (o.raw && error.empty()) error = WriteNpy(*o.raw, r.records->raw, o.width, o.height);
  if (o.grid && error.empty()) error = WriteNpy(*o.grid, r.records->grid, o.width, o.height);
  return error;
}

// --explore: each view found, drawn as the show draws it, and written with its picture.
std::string WriteExploredViews(const Options& o) {
  std::error_code ec;
  std::filesystem::create_directories(o.exploreOut, ec);
  if (!std::filesystem::is_directory(o.exploreOut, ec)) return "cannot create the folder \"" + o.exploreOut + "\"";
  RenderParams p;
  LoadParameters(o, p);
  ExploreSequence sequence(*o.exploreSeed);
  std::vector<std::string> skipped;
  const ViewPalettes palettes = ReadPalettes(o, p, &skipped);
  for (const std::string& s : skipped) std::cerr << kToolName << ": palette skipped: " << s << "\n";
  const ExploreOptions options{o.width, o.height, o.compute, PaletteNames(palettes.Imported)};
  for (int32_t i = 0; i < o.exploreCount; ++i) {
    p.Palette = palettes.File;  // the probes' colours, as in the show
    const ExploreView view = FindView(p, sequence.NextSeed(), options);
    ApplyView(view, p, palettes);
    HeadlessHost host(o.width, o.height);
    RenderImage(p, host, o.compute);
    char name[32];
    std::snprintf(name, sizeof name, "view-%04d", static_cast<int>(i));
    const std::filesystem::path stem = std::filesystem::path(o.exploreOut) / name;
    const std::string json = ViewToJson(view);
    std::string error = WriteBytes(stem.string() + ".json", std::vector<uint8_t>(json.begin(), json.end()));
    if (error.empty()) error = WritePng(stem.string() + ".png", RgbRows(host, o.width, o.height), o.width, o.height);
    if (!error.empty()) return error;
  }
  return "";
}

int Main(int argc, char** argv) {
  Options options;
  std::unique_ptr<RenderResult> result;
  try {
    bool helpShown = false;
    options = ParseArguments(argc, argv, helpShown);
    if (helpShown) return 0;
    if (options.exploreSeed) {
      const std::string error = WriteExploredViews(options);
      if (error.empty()) return 0;
      std::cerr << kToolName << ": " << error << "\n";
      return kExitFailed;
    }
    const auto start = std::chrono::steady_clock::now();
    result = Render(options);
    if (options.time) {
      std::cout << "render_seconds "
                << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() << "\n";
    }
  } catch (const UsageError& e) {
    std::cerr << kToolName << ": " << e.message << "\n";
    return kExitBadArguments;
  } catch (const TavrinError& e) {
    std::cerr << kToolName << ": render failed: " << e.what() << "\n";
    return kExitFailed;
  } catch (const std::bad_alloc&) {
    std::cerr << kToolName << ": out of memory for a " << options.width << "x" << options.height << " render\n";
    return kExitFailed;
  }
  const std::string error = WriteOutputs(options, *result);
  if (!error.empty()) {
    std::cerr << kToolName << ": " << error << "\n";
    return kExitFailed;
  }
  return 0;
}

}  // namespace
}  // namespace tavrin

int main(int argc, char** argv) { return tavrin::Main(argc, argv); }
