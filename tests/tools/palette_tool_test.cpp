// tavrin-params' palette commands from the outside: import-palette changes a parameter file's
// palette and nothing else, export-palette and palette-strip read it, and bad input writes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "image/builtin_params.h"
#include "image/param_file.h"
#include "tests/tools/params_tool_fixture.h"
#include "image/palette_formats.h"
#include "tools/params_json.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

// Both paths come from string macros set by the build, so the tests find their inputs whatever
// folder they are started in. The closing slash matters: file names are appended directly.
const std::string kFixtures = TAVRIN_SOURCE_DIR "/tests/tools/fixtures/";
const std::string kShippedJson = TAVRIN_SOURCE_DIR "/data/tavrin_fs1.json";

// Run passes its arguments through a shell, so each path is quoted to stay one word. The path must
// hold no single quote itself, since that would end the quoting early.
std::string Quote(const std::string& path) { return "'" + path + "'"; }

std::vector<uint8_t> BytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// A file with every section and trailing bytes, each byte differing from its neighbours.
std::vector<uint8_t> Patterned() {
  // The lists in c stay empty while the counts are set, so SerializeParamFile writes the missing
  // entries as zeros. That gives a file of the right length for the pattern to fill.
  ParamFileContents c;
  c.PaletteCount = 3;
  c.OutsideFilterCount = 1;
  c.InsideFilterCount = 2;
  c.ExtraUpper = 1;
  std::vector<uint8_t> b = SerializeParamFile(c);
  // Five bytes past the last section stand for trailing data, which an import has to carry over.
  b.resize(b.size() + 5);
  for (size_t i = 0; i < b.size(); ++i) {
    // Bytes 215 to 230 hold the four counts and keep their real values; overwriting them would
    // change where the sections lie. Elsewhere each step adds 37 modulo 256, so two neighbours in
    // the pattern never match and a shift by one byte shows.
    if (i < 215 || i >= 231) b[i] = static_cast<uint8_t>(i * 37 + 11);
  }
  return b;
}

// `after` with the palette of `before`: equal to `before` when only the palette changed.
ParamFileContents WithPaletteOf(ParamFileContents after, const ParamFileContents& before) {
  // The count has to go back together with the colours: SerializeParamFile sizes the palette
  // section by PaletteCount and refuses a palette longer than it.
  after.Palette = before.Palette;
  after.PaletteCount = before.PaletteCount;
  return after;
}

std::vector<PaletteTriple> FourColours() {
  // The expected colours come from the library's own parser, so these tests check what the tool
  // does with a palette and not how the .gpl text is read.
  std::ifstream in(kFixtures + "four.gpl", std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return palette_formats::ParseGpl(bytes).Colours;
}

TEST_F(ParamsToolTest, ImportReplacesOnlyThePaletteOfAnExistingFile) {
  // The file format: every other byte stays, reserved ones and trailing bytes included.
  const std::vector<uint8_t> original = Patterned();
  WriteText(Path("p.fs1"), std::string(original.begin(), original.end()));
  ASSERT_EQ(Run("import-palette " + Quote(kFixtures + "four.gpl") + " " + Quote(Path("p.fs1"))), 0)
      << ReadText(Path("err.txt"));
  const ParamFileContents before = ReadParamFileContents(original);
  const ParamFileContents after = ReadParamFileContents(BytesOf(ReadText(Path("p.fs1"))));
  EXPECT_EQ(after.Palette, FourColours());
  EXPECT_EQ(after.PaletteCount, 4);
  // With the old palette put back, the model must serialise to the original bytes. The import took
  // the palette from 3 to 4 entries, so everything after it moved and still has to be intact.
  EXPECT_EQ(SerializeParamFile(WithPaletteOf(after, before)), original);

  // JSON: the same, and the comment stays too.
  fs::copy_file(kShippedJson, Path("p.json"));
  ASSERT_EQ(Run("import-palette " + Quote(kFixtures + "grey.map") + " " + Quote(Path("p.json"))), 0)
      << ReadText(Path("err.txt"));
  const params_json::Json source = params_json::ParseJson(ReadText(kShippedJson));
  const params_json::Json result = params_json::ParseJson(ReadText(Path("p.json")));
  // The comment is compared on the JSON itself because the file model does not carry it; the
  // serialised comparison below could not notice its loss.
  EXPECT_EQ(result["comment"], source["comment"]);
  EXPECT_EQ(result["PaletteCount"], 256);
  EXPECT_EQ(result["Palette"][255], "#ffffff");
  const ParamFileContents shipped = params_json::JsonToFile(source);
  EXPECT_EQ(SerializeParamFile(WithPaletteOf(params_json::JsonToFile(result), shipped)), SerializeParamFile(shipped));
}

TEST_F(ParamsToolTest, ImportIntoANewFileStartsFromTheBuiltinParameters) {
  const std::span<const uint8_t> builtin = BuiltinParamFile();
  const std::vector<uint8_t> builtinBytes(builtin.begin(), builtin.end());
  // The extension of the output path selects the format, and neither file exists yet, so both runs
  // take the path that starts from the built-in parameters.
  for (const char* name : {"new.fs1", "new.json"}) {
    ASSERT_EQ(Run("import-palette " + Quote(kFixtures + "four.gpl") + " " + Quote(Path(name))), 0)
        << ReadText(Path("err.txt"));
  }
  const ParamFileContents fromFs1 = ReadParamFileContents(BytesOf(ReadText(Path("new.fs1"))));
  EXPECT_EQ(fromFs1.Palette, FourColours());
  EXPECT_EQ(SerializeParamFile(WithPaletteOf(fromFs1, ReadParamFileContents(builtin))), builtinBytes);
  // The JSON output describes the same file.
  ASSERT_EQ(Run("build " + Quote(Path("new.json")) + " " + Quote(Path("again.fs1"))), 0) << ReadText(Path("err.txt"));
  // Building the JSON output gives the same bytes as the direct .fs1 output, so both formats were
  // filled from one and the same model.
  EXPECT_EQ(ReadText(Path("again.fs1")), ReadText(Path("new.fs1")));
}

TEST_F(ParamsToolTest, ExportedPaletteImportsBackToTheSameFile) {
  const std::string shipped = TAVRIN_BINARY_DIR "/data/Tavrin.fs1";
  ASSERT_EQ(Run("export-palette " + Quote(shipped) + " " + Quote(Path("shipped.gpl"))), 0) << ReadText(Path("err.txt"));
  ASSERT_EQ(Run("import-palette " + Quote(Path("shipped.gpl")) + " " + Quote(Path("again.fs1"))), 0)
      << ReadText(Path("err.txt"));
  // again.fs1 did not exist, so all but its palette comes from the built-in parameters. Equality
  // therefore also ties those parameters to the shipped file.
  EXPECT_EQ(ReadText(Path("again.fs1")), ReadText(shipped));
  // Into the JSON source, byte for byte: the layout is the one data/make_palette.py writes.
  fs::copy_file(kShippedJson, Path("source.json"));
  ASSERT_EQ(Run("import-palette " + Quote(Path("shipped.gpl")) + " " + Quote(Path("source.json"))), 0)
      << ReadText(Path("err.txt"));
  // Comparing inside EXPECT_TRUE keeps a failure from printing both whole documents.
  EXPECT_TRUE(ReadText(Path("source.json")) == ReadText(kShippedJson));
}

TEST_F(ParamsToolTest, PaletteStripIsAPngOfThePalette) {
  const std::string shipped = TAVRIN_BINARY_DIR "/data/Tavrin.fs1";
  ASSERT_EQ(Run("palette-strip " + Quote(shipped) + " " + Quote(Path("strip.png"))), 0) << ReadText(Path("err.txt"));
  const std::string png = ReadText(Path("strip.png"));
  // The checks below read 24 bytes: 8 of signature, 4 of chunk length, 4 of chunk type, then 4
  // each of width and height. An assertion stops here because substr throws when it starts past
  // the end.
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  // The explicit length 8 is needed since the literal holds zero bytes, at which a plain C string
  // would end. Each size reads 00 00 04 00, that is 4 * 256 = 1024.
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x04\0\0\0\x04\0", 8));  // 1024 x 1024, big-endian
}

TEST_F(ParamsToolTest, BadPalettesAndFilesEndWithStatus2AndWriteNothing) {
  WriteText(Path("kept.json"), ReadText(kShippedJson));
  WriteText(Path("broken.json"), "{\"Reserved0\": ");
  std::vector<uint8_t> onePalette = Patterned();
  // The count is little-endian, so changing its low byte turns 3 into 1. The file stays long
  // enough for its sections, which leaves the single-entry palette as the reason for refusal.
  onePalette[215] = 1;  // PaletteCount 1
  WriteText(Path("one.fs1"), std::string(onePalette.begin(), onePalette.end()));
  const std::string four = Quote(kFixtures + "four.gpl");
  // An empty tool means the default one of Run; what appears in the failure messages.
  struct Case { std::string what; std::string args; std::string tool; };
  std::vector<Case> cases;
  for (const char* bad : {"bad_header.gpl", "value_300.gpl", "negative.gpl", "two_numbers.gpl", "fraction.gpl",
                          "one_colour.gpl", "no_colours.gpl", "short.map", "long.map", "value_256.map", "word.map",
                          "empty.map"}) {
    // Each bad palette is tried twice: here against an existing file, which must keep its
    // contents, and below against a new one, which must not appear.
    cases.push_back({bad, "import-palette " + Quote(kFixtures + bad) + " " + Quote(Path("kept.json")), ""});
    cases.push_back({std::string(bad) + " into a new file", "import-palette " + Quote(kFixtures + bad) + " " + Quote(Path("new.fs1")), ""});
  }
  cases.push_back({"missing palette file", "import-palette " + Quote(Path("none.gpl")) + " " + Quote(Path("new.fs1")), ""});
  cases.push_back({"palette of no known kind", "import-palette " + Quote(kFixtures + "../CMakeLists.txt") + " " + Quote(Path("new.fs1")), ""});
  cases.push_back({"output of no known kind", "import-palette " + four + " " + Quote(Path("new.bin")), ""});
  cases.push_back({"malformed existing JSON", "import-palette " + four + " " + Quote(Path("broken.json")), ""});
  // This case alone runs the bootstrap program. The palette and the output name are fine, so the
  // refusal comes from having nothing to start a new file from.
  cases.push_back({"no built-in parameters to start from", "import-palette " + four + " " + Quote(Path("new.fs1")),
                   TAVRIN_PARAMS_BOOTSTRAP});
  cases.push_back({"import without OUT", "import-palette " + four, ""});
  cases.push_back({"export to no .gpl", "export-palette " + Quote(Path("kept.json")) + " " + Quote(Path("new.txt")), ""});
  cases.push_back({"export of a one-entry palette", "export-palette " + Quote(Path("one.fs1")) + " " + Quote(Path("new.gpl")), ""});
  cases.push_back({"export of a missing file", "export-palette " + Quote(Path("none.fs1")) + " " + Quote(Path("new.gpl")), ""});
  cases.push_back({"strip of a one-entry palette", "palette-strip " + Quote(Path("one.fs1")) + " " + Quote(Path("new.png")), ""});
  cases.push_back({"strip of malformed JSON", "palette-strip " + Quote(Path("broken.json")) + " " + Quote(Path("new.png")), ""});

  const std::string keptBefore = ReadText(Path("kept.json"));
  const std::string brokenBefore = ReadText(Path("broken.json"));
  for (const Case& c : cases) {
    EXPECT_EQ(c.tool.empty() ? Run(c.args) : Run(c.args, c.tool), 2) << c.what;
    const std::string err = ReadText(Path("err.txt"));
    EXPECT_FALSE(err.empty()) << c.what;
    // The first line break must be the last character, which means exactly one line. For an empty
    // text both sides would be the largest size_t and match, so the check above is needed too.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << c.what << ": one line, got " << err;
    // These are the output names the cases use. The cases share one folder, so a file left behind
    // by one would also fail those after it.
    for (const char* name : {"new.fs1", "new.bin", "new.txt", "new.gpl", "new.png"}) {
      EXPECT_FALSE(fs::exists(Path(name))) << c.what << ": " << name;
    }
    for (const auto& entry : fs::directory_iterator(dir_)) {
      EXPECT_NE(entry.path().extension(), ".tmp") << c.what;
    }
  }
  // One comparison after the loop covers every case that named an existing file as its output.
  EXPECT_TRUE(ReadText(Path("kept.json")) == keptBefore);
  EXPECT_EQ(ReadText(Path("broken.json")), brokenBefore);
}

}  // namespace
}  // namespace tavrin
