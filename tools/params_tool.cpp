// tavrin-params: the parameter file Tavrin.fs1 as JSON and back, and its palette.
//
//   tavrin-params dump FILE.fs1                          prints every field of the file as JSON
//   tavrin-params build IN.json OUT.fs1                  writes the file a JSON document describes
//   tavrin-params import-palette PALETTE OUT             puts a .gpl or .map palette into OUT
//   tavrin-params export-palette IN OUT.gpl              writes IN's palette as a GIMP palette
//   tavrin-params palette-strip IN OUT.png               draws IN's palette
//   tavrin-params from-view VIEW.json OUT [--params BASE] [--size WxH] [--palettes DIR]
//                                                        the parameter file of an explored view
//
// dump then build gives back the file byte for byte. OUT of import-palette and IN of the palette
// commands are parameter files, as JSON when their name ends in .json and in the file format
// otherwise; import-palette replaces only the palette (and its count) of an existing OUT, keeping
// every other field and a JSON "comment", and starts a new OUT from the built-in parameters.
// from-view writes the view (a file Explore kept) over BASE (default: the built-in parameters), its
// rectangle for pictures of WxH (default 1920x1080), as OUT (.json or .fs1); drawn as it is
// (tavrin-render --as-is --size WxH) it gives the view's picture. A view coloured with a palette of
// the palettes folder (--palettes DIR, default the show's: explore/palette_folder.h) takes that
// palette into OUT; without it there, OUT keeps BASE's palette and stderr says so.
// Errors print one line; bad arguments, an unreadable or bad input and a result that cannot be
// made end with status 2 and write nothing, a failed write with status 1.
#include "tools/params_tool.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "common/errors.h"
#include "common/option_value.h"
#include "explore/palette_folder.h"
#include "explore/view.h"
#include "image/param_file.h"
#include "image/palette_formats.h"
#include "platform/x11/hack_options.h"
#include "tools/params_json.h"
#include "tools/png_file.h"
#include "tools/view_json.h"

namespace tavrin {

namespace {

namespace pf = palette_formats;
using params_json::Json;

constexpr const char* kToolName = "tavrin-params";
constexpr int kExitBadInput = 2;
constexpr int kExitWriteFailed = 1;
// Far above any real file (2^24 palette entries make a 48 MB file and a 190 MB JSON document).
constexpr std::streamoff kMaxInput = std::streamoff{1} << 30;

// Ends a command: the status and the one line to print.
struct ToolError {
  int status;
  std::string message;
};

[[noreturn]] void Fail(const std::string& message) { throw ToolError{kExitBadInput, message}; }

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot open " + path);
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) Fail("cannot read " + path);
  if (size > kMaxInput) Fail(path + " is larger than 1 GiB");
  in.seekg(0, std::ios::beg);
  std::string out(static_cast<size_t>(size), '\0');
  if (size > 0 && !in.read(out.data(), size)) Fail("cannot read " + path);
  return out;
}

std::span<const uint8_t> BytesOf(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// Written aside and moved into place, so that a failed write leaves no half-made file.
void WriteAtomically(const std::string& path, std::span<const uint8_t> bytes) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::remove(temp.c_str());
      throw ToolError{kExitWriteFailed, "cannot write " + path};
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {  // replaces an existing file in one step
    std::remove(temp.c_str());
    throw ToolError{kExitWriteFailed, "cannot write " + path};
  }
}

bool IsJsonPath(const std::string& path) { return std::filesystem::path(path).extension() == ".json"; }

// A parameter file read whole: JSON when the name ends in .json, the file format otherwise.
struct ParamsDocument {
  ParamFileContents Contents;
  std::optional<Json> Comment;  // a JSON document's top-level "comment"
};

ParamsDocument ReadParams(const std::string& path) {
  const std::string text = ReadWhole(path);
  ParamsDocument d;
  if (!IsJsonPath(path)) {
    d.Contents = ReadParamFileContents(BytesOf(text));
    return d;
  }
  try {
    const Json doc = params_json::ParseJson(text);
    d.Contents = params_json::JsonToFile(doc);
    if (const auto it = doc.find("comment"); it != doc.end()) d.Comment = *it;
  } catch (const params_json::JsonError& e) {
    Fail(path + ": " + e.what());
  }
  return d;
}

// The file's bytes, or its JSON text, as the name of `path` asks.
std::vector<uint8_t> EncodeParams(const std::string& path, const ParamsDocument& d) {
  if (IsJsonPath(path)) {
    const std::string text = d.Comment ? params_json::FileToJson(d.Contents, *d.Comment)
                                       : params_json::FileToJson(d.Contents);
    return {text.begin(), text.end()};
  }
  try {
    return SerializeParamFile(d.Contents);
  } catch (const TavrinError& e) {
    Fail(path + ": " + e.what());
  }
}

// The palette the show would read from a file: PaletteCount entries, zeros where the file ends.
std::vector<PaletteTriple> ShowPalette(const std::string& path) {
  const ParamFileContents c = ReadParams(path).Contents;
  if (c.PaletteCount < static_cast<int32_t>(pf::kMinPaletteEntries)) {
    Fail(path + ": " + DescribeParamFileFault(ParamFileFault::PaletteTooSmall));
  }
  if (c.PaletteCount > kMaxPaletteCount) Fail(path + ": " + DescribeParamFileFault(ParamFileFault::PaletteTooLarge));
  std::vector<PaletteTriple> colours = c.Palette;
  colours.resize(static_cast<size_t>(c.PaletteCount));
  return colours;
}

// ---- Commands --------------------------------------------------------------------------------

void Dump(const std::string& path) {
  const std::string bytes = ReadWhole(path);
  std::cout << params_json::FileToJson(ReadParamFileContents(BytesOf(bytes)));
  std::cout.flush();
  if (!std::cout) throw ToolError{kExitWriteFailed, "cannot write the JSON to standard output"};
}

void Build(const std::string& jsonPath, const std::string& outPath) {
  const params_json::ParamBytesResult r = params_json::JsonToParamBytes(ReadWhole(jsonPath));
  if (!r.Error.empty()) Fail(jsonPath + ": " + r.Error);
  WriteAtomically(outPath, r.Bytes);
}

void ImportPalette(const std::string& palettePath, const std::string& outPath,
                   std::optional<std::span<const uint8_t>> builtinFile) {
  const std::optional<pf::PaletteFormat> format = pf::PaletteFormatOf(palettePath);
  if (!format) Fail(palettePath + ": a palette file ends in .gpl or .map");
  const std::string outExtension = std::filesystem::path(outPath).extension().string();
  if (outExtension != ".json" && outExtension != ".fs1") Fail(outPath + ": the output ends in .json or .fs1");

  const pf::PaletteResult palette = pf::ParsePalette(*format, BytesOf(ReadWhole(palettePath)));
  if (!palette.Error.empty()) Fail(palettePath + ": " + palette.Error);

  ParamsDocument d;
  std::error_code noError;
  if (std::filesystem::exists(outPath, noError)) {
    d = ReadParams(outPath);
  } else if (builtinFile) {
    d.Contents = ReadParamFileContents(*builtinFile);
  } else {
    Fail(outPath + " does not exist, and this program has no built-in parameters to start from");
  }
  d.Contents.Palette = palette.Colours;
  d.Contents.PaletteCount = static_cast<int32_t>(palette.Colours.size());
  // A file that ended early is written whole: what it lacked read as zeros and is written so.
  d.Contents.FileSize.reset();
  WriteAtomically(outPath, EncodeParams(outPath, d));
}

void ExportPalette(const std::string& inPath, const std::string& outPath) {
  if (pf::PaletteFormatOf(outPath) != pf::PaletteFormat::Gpl) Fail(outPath + ": the output ends in .gpl");
  const std::vector<PaletteTriple> colours = ShowPalette(inPath);
  const std::string text = pf::FormatGpl(colours, std::filesystem::path(inPath).stem().string());
  WriteAtomically(outPath, BytesOf(text));
}

void PaletteStrip(const std::string& inPath, const std::string& outPath) {
  const pf::RgbPicture picture = pf::PaletteStrip(ShowPalette(inPath));
  const std::string temp = outPath + ".tmp";
  const std::string error = WritePng(temp, picture.Rgb, picture.Width, picture.Height);
  if (!error.empty() || std::rename(temp.c_str(), outPath.c_str()) != 0) {
    std::remove(temp.c_str());
    throw ToolError{kExitWriteFailed, "cannot write " + outPath};
  }
}

void FromView(const std::string& viewPath, const std::string& outPath, const std::string& basePath,
              const std::string& size, const std::string& paletteFolder,
              std::optional<std::span<const uint8_t>> builtinFile) {
  const std::string outExtension = std::filesystem::path(outPath).extension().string();
  if (outExtension != ".json" && outExtension != ".fs1") Fail(outPath + ": the output ends in .json or .fs1");
  const auto view = ReadViewJson(ReadWhole(viewPath));
  if (const auto* error = std::get_if<std::string>(&view)) Fail(viewPath + ": " + *error);
  std::array<int32_t, 2> picture{};
  try {
    picture = SizeOptionValue("--size", size, 32767);
  } catch (const OptionError& e) {
    Fail(e.message);
  }
  ParamsDocument d;
  if (!basePath.empty()) {
    d = ReadParams(basePath);
  } else if (builtinFile) {
    d.Contents = ReadParamFileContents(*builtinFile);
  } else {
    Fail("no --params given, and this program has no built-in parameters to start from");
  }
  try {
    WriteViewToParamFile(std::get<ExploreView>(view), picture[0], picture[1], d.Contents);
  } catch (const TavrinError& e) {
    Fail(viewPath + ": " + e.what());
  }
  if (const std::string& name = std::get<ExploreView>(view).Palette; name != kFilePalette) {
    const PaletteFolderContents folder = ReadPaletteFolder(paletteFolder);
    const auto it = std::find_if(folder.Palettes.begin(), folder.Palettes.end(),
                                 [&](const NamedPalette& p) { return p.Name == name; });
    if (it == folder.Palettes.end()) {
      std::cerr << kToolName << ": palette \"" << name
                << "\" not in the palettes folder; the file keeps the palette it starts from\n";
    } else {
      d.Contents.Palette.clear();
      for (const PaletteEntry& c : it->Colours) {
        d.Contents.Palette.push_back(PaletteTriple{static_cast<uint8_t>(c.Blue), static_cast<uint8_t>(c.Green),
                                                   static_cast<uint8_t>(c.Red)});
      }
      d.Contents.PaletteCount = static_cast<int32_t>(d.Contents.Palette.size());
    }
  }
  d.Contents.FileSize.reset();
  WriteAtomically(outPath, EncodeParams(outPath, d));
}

}  // namespace

int RunParamsTool(int argc, char** argv, std::optional<std::span<const uint8_t>> builtinFile) {
  CLI::App app{"The parameter file Tavrin.fs1 as JSON and back, and its palette.", kToolName};
  app.require_subcommand(1);
  std::string first, second;
  // One command: its name, what it does, its file arguments and what runs it.
  struct Command {
    CLI::App* app;
    std::function<void()> run;
  };
  std::vector<Command> commands;
  auto add = [&](const char* name, const char* what, std::vector<std::pair<const char*, const char*>> files,
                 std::function<void()> run) {
    CLI::App* sub = app.add_subcommand(name, what);
    std::string* into[] = {&first, &second};
    for (size_t i = 0; i < files.size(); ++i) sub->add_option(files[i].first, *into[i], files[i].second)->required();
    commands.push_back({sub, std::move(run)});
  };
  add("dump", "Print every field of a parameter file as JSON", {{"FILE", "the .fs1 file"}},
      [&] { Dump(first); });
  add("build", "Write the parameter file a JSON document describes",
      {{"IN", "the JSON document"}, {"OUT", "the .fs1 file to write"}}, [&] { Build(first, second); });
  add("import-palette", "Put a palette into a parameter file (OUT.json or OUT.fs1; a new OUT starts from the built-in parameters)",
      {{"PALETTE", "a .gpl or .map palette"}, {"OUT", "the parameter file"}},
      [&] { ImportPalette(first, second, builtinFile); });
  add("export-palette", "Write the palette of a parameter file as a GIMP palette",
      {{"IN", "the parameter file (.fs1 or .json)"}, {"OUT", "the .gpl file"}}, [&] { ExportPalette(first, second); });
  add("palette-strip", "Draw the palette of a parameter file as a PNG picture",
      {{"IN", "the parameter file (.fs1 or .json)"}, {"OUT", "the .png file"}}, [&] { PaletteStrip(first, second); });
  std::string base, size = "1920x1080", palettes = x11::PaletteFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  add("from-view", "Write the parameter file of an explored view (draw it with tavrin-render --as-is)",
      {{"VIEW", "the view file (.json) Explore kept"}, {"OUT", "the parameter file to write (.fs1 or .json)"}},
      [&] { FromView(first, second, base, size, palettes, builtinFile); });
  commands.back().app->add_option("--params", base, "the parameter file to start from (default: the built-in one)");
  commands.back().app->add_option("--size", size, "the pictures' size WxH: the rectangle takes its aspect (default 1920x1080)");
  commands.back().app->add_option("--palettes", palettes, "the palettes folder of the view's palette (default: the show's)");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << kToolName << ": " << e.what() << " (" << kToolName << " --help lists the commands)\n";
    return kExitBadInput;
  }
  try {
    for (const Command& c : commands) {
      if (c.app->parsed()) c.run();
    }
  } catch (const ToolError& e) {
    std::cerr << kToolName << ": " << e.message << "\n";
    return e.status;
  } catch (const std::bad_alloc&) {
    std::cerr << kToolName << ": out of memory\n";
    return kExitBadInput;
  }
  return 0;
}

}  // namespace tavrin
