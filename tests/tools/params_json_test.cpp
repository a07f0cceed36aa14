// The file model and its JSON form: read, write and convert without losing a byte, and refuse
// documents that do not describe a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "common/errors.h"
#include "image/builtin_params.h"
#include "image/param_file.h"
#include "tests/tools/params_tool_fixture.h"
#include "tools/params_json.h"

namespace tavrin {
namespace {

using params_json::FileToJson;
using params_json::JsonError;
using params_json::JsonToFile;
using params_json::ParseJson;

// Writes v little-endian at offset at, whatever the machine's byte order. Going through uint32_t
// keeps the bit pattern of a negative value: -3 becomes FD FF FF FF. Using at() makes a wrong
// offset throw instead of writing outside the vector.
void PutI32(std::vector<uint8_t>& b, size_t at, int32_t v) {
  for (size_t i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}
// The same for 64 bits, used to place exact bit patterns of doubles: 0x7FF8000000000123 is stored
// as 23 01 00 00 00 00 F8 7F.
void PutU64(std::vector<uint8_t>& b, size_t at, uint64_t v) {
  for (size_t i = 0; i < 8; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}

// A file where every byte differs from its neighbours, with the given counts and trailing bytes.
std::vector<uint8_t> Patterned(int32_t palette, int32_t outside, int32_t inside, int32_t extraUpper, size_t trailing) {
  // The size follows from the same counts that are stored below, so without further changes the
  // file is complete and has exactly `trailing` bytes left over.
  std::vector<uint8_t> b(static_cast<size_t>(ParamFileSize(palette, outside, inside, extraUpper)) + trailing);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 37 + 11);
  // The counts go in after the pattern, at offsets 215 to 230; the other way round the pattern
  // would overwrite them and the sections would no longer fit the size.
  PutI32(b, 215, palette);
  PutI32(b, 219, outside);
  PutI32(b, 223, inside);
  PutI32(b, 227, extraUpper);
  return b;
}

// One input for the round-trip tests; the name tells in a failure message which file went wrong.
struct Sample {
  std::string name;
  std::vector<uint8_t> bytes;
};

// The files both round-trip tests run over: complete, with trailing bytes, cut short, and with
// counts or doubles a careless reader would normalise. None may be refused or altered.
std::vector<Sample> Samples() {
  std::vector<Sample> s;
  const std::span<const uint8_t> shipped = BuiltinParamFile();
  s.push_back({"shipped file", {shipped.begin(), shipped.end()}});
  s.push_back({"all sections", Patterned(5, 2, 3, 1, 0)});
  s.push_back({"trailing garbage", Patterned(2, 1, 0, 0, 17)});
  s.push_back({"negative counts", Patterned(-3, -1, -100, -1, 0)});
  s.push_back({"empty file", {}});
  s.push_back({"one byte", {0x42}});
  const std::vector<uint8_t> full = Patterned(4, 1, 1, 2, 0);
  // The cuts fall inside the header, just before the counts at 215, just after them at 231, one
  // byte into the first palette entry, after three whole entries (231 + 3 * 3 = 240), and one byte
  // before the end.
  for (size_t cut : {size_t{100}, size_t{215}, size_t{231}, size_t{232}, size_t{240}, full.size() - 1}) {
    s.push_back({"cut at " + std::to_string(cut), {full.begin(), full.begin() + static_cast<long>(cut)}});
  }
  std::vector<uint8_t> huge = Patterned(2, 0, 0, 0, 0);
  // The count is replaced after the file was sized for two entries, so the palette claims
  // 2147483647 * 3 bytes that are not there. The reader has to go by the bytes present, and the
  // count must still survive the round trip.
  PutI32(huge, 215, std::numeric_limits<int32_t>::max());  // claims 6 GB of palette
  s.push_back({"huge count, short file", huge});
  std::vector<uint8_t> odd = Patterned(2, 0, 0, 0, 0);
  // Four adjacent doubles get patterns that ordinary arithmetic or decimal text can lose: a NaN
  // payload, an infinity, the sign of zero and the smallest subnormal.
  PutU64(odd, 22, 0x7FF8000000000123ull);  // NaN with a payload
  PutU64(odd, 30, 0xFFF0000000000000ull);  // -infinity
  PutU64(odd, 38, 0x8000000000000000ull);  // -0
  PutU64(odd, 46, 0x0000000000000001ull);  // smallest subnormal
  s.push_back({"odd doubles", odd});
  return s;
}

TEST(ParamFileModel, ReadThenWriteGivesBackEveryFile) {
  for (const Sample& s : Samples()) {
    const ParamFileContents c = ReadParamFileContents(s.bytes);
    // An expectation and not an assertion, so one failing sample does not hide the others.
    EXPECT_EQ(SerializeParamFile(c), s.bytes) << s.name;
  }
}

TEST(ParamFileModel, JsonRoundTripGivesBackEveryFile) {
  for (const Sample& s : Samples()) {
    const std::string json = FileToJson(ReadParamFileContents(s.bytes));
    ParamFileContents back;
    // back is declared outside because the macro puts its statement in a scope of its own. A throw
    // ends the test here, since comparing a model that was never filled would say nothing.
    ASSERT_NO_THROW(back = JsonToFile(ParseJson(json))) << s.name;
    EXPECT_EQ(SerializeParamFile(back), s.bytes) << s.name;
    // And the text is stable: writing the rebuilt model gives the same document.
    EXPECT_EQ(FileToJson(back), json) << s.name;
  }
}

TEST(ParamFileModel, ShortFileIsMarkedAndHoldsOnlyWhatItReaches) {
  const std::vector<uint8_t> full = Patterned(1000, 0, 0, 0, 0);
  // The cut keeps the 231 header bytes, ten entries of 3 bytes and one byte of the eleventh: 262
  // bytes of a file whose count says 1000 entries.
  const std::vector<uint8_t> cut(full.begin(), full.begin() + 231 + 3 * 10 + 1);
  const ParamFileContents c = ReadParamFileContents(cut);
  ASSERT_TRUE(c.FileSize.has_value());
  // FileSize is what lets the writer reproduce a short file: the counts alone describe the
  // complete one.
  EXPECT_EQ(*c.FileSize, cut.size());
  EXPECT_EQ(c.Palette.size(), 11u);  // ten whole entries and one begun
  // Blue comes first in the file, so the single byte of the begun entry lands there, and the
  // colours the file does not reach read as 0.
  EXPECT_EQ(c.Palette[10].Blue, cut.back());
  EXPECT_EQ(c.Palette[10].Green, 0);
  EXPECT_TRUE(c.ReservedRecords.empty());
}

TEST(ParamFileModel, WriterRefusesInconsistentModels) {
  // The complete size of this model is 231 + 6 + 45 + 35 = 317 bytes. A FileSize marks a file cut
  // short, so 317 itself is already refused.
  const ParamFileContents good = ReadParamFileContents(Patterned(2, 1, 0, 0, 0));
  // The lambdas capture nothing, so they convert to plain function pointers and the cases fit in a
  // simple array.
  struct Case { const char* what; void (*spoil)(ParamFileContents&); };
  const Case cases[] = {
      {"palette longer than its count", [](ParamFileContents& c) { c.Palette.push_back({}); }},
      {"filter list longer than its count", [](ParamFileContents& c) { c.InsideFilters.push_back({}); }},
      {"more reserved records than ExtraUpper + 1", [](ParamFileContents& c) { c.ReservedRecords.push_back({}); }},
      {"FileSize not below the complete size", [](ParamFileContents& c) { c.FileSize = 231 + 6 + 45 + 35; }},
      {"FileSize with trailing bytes", [](ParamFileContents& c) { c.FileSize = 10; c.Trailing = {1}; }},
      {"result above the size limit", [](ParamFileContents& c) { c.PaletteCount = std::numeric_limits<int32_t>::max(); }},
  };
  for (const Case& k : cases) {
    // Each case spoils a fresh copy, so exactly one thing is wrong with the model at a time.
    ParamFileContents c = good;
    k.spoil(c);
    EXPECT_THROW(SerializeParamFile(c), TavrinError) << k.what;
  }
  // Fewer entries than the count: the rest is written as zeros.
  ParamFileContents c = good;
  c.Palette.pop_back();
  const std::vector<uint8_t> bytes = SerializeParamFile(c);
  ASSERT_EQ(bytes.size(), ParamFileSize(2, 1, 0, 0));
  // Offset 234 is the first byte of the second entry, the one taken away. The pattern had 234 * 37
  // + 11 modulo 256 = 221 there, so a zero shows that the writer filled the gap.
  EXPECT_EQ(bytes[231 + 3], 0);
}

TEST(ParamFileJson, PaletteColoursAreWrittenRedGreenBlue) {
  ParamFileContents c = ReadParamFileContents(Patterned(1, 0, 0, 0, 0));
  // The struct and the file hold blue first while the text puts red first: 30, 20, 10 becomes 1e,
  // 14, 0a.
  c.Palette[0] = PaletteTriple{10, 20, 30};  // blue, green, red
  const std::string json = FileToJson(c);
  EXPECT_NE(json.find("\"#1e140a\""), std::string::npos) << json;
}

// A JSON document of a small file, to spoil in one place at a time.
class JsonDocument {
 public:
  // Built by the writer itself, so the edits below rely on its layout: one top-level member to a
  // line, indented by two blanks.
  JsonDocument() : text_(FileToJson(ReadParamFileContents(Patterned(2, 1, 0, 0, 0)))) {}
  // Changes the first occurrence of `from`. If there is none, the test fails and the text comes
  // back unspoiled, so a change in the layout cannot pass unnoticed.
  std::string Replace(const std::string& from, const std::string& to) const {
    std::string t = text_;
    const size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) t.replace(at, from.size(), to);
    return t;
  }
  // The document with the value of top-level member `key` replaced by `value`.
  std::string Set(const std::string& key, const std::string& value) const {
    std::string t = text_;
    // The line break and the two blanks tie the match to a top-level member; the same name deeper
    // in the document has a different indent.
    const std::string head = "\n  \"" + key + "\": ";
    const size_t at = t.find(head);
    EXPECT_NE(at, std::string::npos) << key;
    if (at == std::string::npos) return t;
    const size_t start = at + head.size();
    // The value is taken to end at the next comma followed by a line break. That suits members
    // with a simple value; one spread over several lines would be replaced only in part.
    const size_t end = t.find(",\n", start);
    t.replace(start, end - start, value);
    return t;
  }
  std::string Remove(const std::string& key) const {
    std::string t = text_;
    const size_t at = t.find("\n  \"" + key + "\": ");
    EXPECT_NE(at, std::string::npos) << key;
    // Erases from the line break before the name through the comma after the value. The next line
    // break stays, so what remains is still well-formed JSON and the missing member is its only
    // fault.
    if (at != std::string::npos) t.erase(at, t.find(",\n", at) + 1 - at);
    return t;
  }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

TEST(ParamFileJson, RejectsDocumentsThatDoNotDescribeAFile) {
  const JsonDocument doc;
  const std::string& t = doc.Text();
  struct Case { const char* what; std::string text; };
  // Some cases break the syntax, others are valid JSON that describes no file. Unlike the writer,
  // which fills a short palette with zeros, the JSON form must agree with its counts: a
  // PaletteCount of 3 beside two colours is refused. 2147483648 is one more than an int32_t holds.
  const Case cases[] = {
      {"empty text", ""},
      {"not an object", "[1, 2]"},
      {"unterminated", t.substr(0, t.size() / 2)},
      {"text after the document", t + "x"},
      {"trailing comma", doc.Replace("\"ExtraUpper\": 0,", "\"ExtraUpper\": 0,,")},
      {"duplicate member", doc.Replace("\"ExtraUpper\": 0,", "\"ExtraUpper\": 0, \"ExtraUpper\": 0,")},
      {"unknown member", doc.Replace("\"ExtraUpper\": 0,", "\"ExtraUpper\": 0, \"Colour\": 1,")},
      {"missing member", doc.Remove("BandHeight")},
      {"byte out of range", doc.Set("FormulaId", "256")},
      {"fraction for a whole number", doc.Set("InterpolatePalette", "1.5")},
      {"count above 32 bits", doc.Set("PaletteCount", "2147483648")},
      {"count disagrees with the palette", doc.Set("PaletteCount", "3")},
      {"filter count disagrees with the list", doc.Set("OutsideFilterCount", "0")},
      {"double out of range", doc.Set("XMin", "1e999")},
      {"double as a word", doc.Set("XMin", "\"NaN\"")},
      {"leading zero", doc.Set("XMin", "01")},
      {"bad colour", doc.Replace("\"#", "\"#zz")},
      {"short reserved hex", doc.Set("Reserved0", "\"0000000000\"")},
      {"filter field missing", doc.Replace("\"ParamCount\": ", "\"ParamCnt\": ")},
      {"string with a raw line break", doc.Set("Reserved9", "\"0\n0\"")},
      {"nested too deeply", std::string(200, '[') + std::string(200, ']')},
      {"bare word", "{\"Reserved0\": nope}"},
  };
  for (const Case& c : cases) {
    // Parsing and conversion run in one expression because both report through JsonError,
    // whichever of them finds the fault.
    EXPECT_THROW(JsonToFile(ParseJson(c.text)), JsonError) << c.what;
  }
}

TEST(ParamFileJson, AcceptsCommentsEscapesAndBitPatterns) {
  const JsonDocument doc;
  // The first "{\n" is the opening of the document, so the comment becomes its first member. Its
  // value mixes an escaped letter, a surrogate pair (U+1F600), a nested object and a null, none of
  // which may disturb the conversion.
  const std::string text = doc.Replace("{\n", "{\n  \"comment\": [\"any \\u00e9 \\ud83d\\ude00 text\", {\"x\": null}],\n");
  ASSERT_NO_THROW(JsonToFile(ParseJson(text)));

  // Doubles that are not finite travel as their bits.
  ParamFileContents d = ReadParamFileContents(Patterned(2, 1, 0, 0, 0));
  d.XMin = std::numeric_limits<double>::infinity();
  const std::string json = FileToJson(d);
  EXPECT_NE(json.find("\"XMin\": \"0x7ff0000000000000\""), std::string::npos);
  // Compared as bits because a NaN is unequal even to itself. The input also shows that
  // hexadecimal digits may be upper case.
  EXPECT_EQ(std::bit_cast<uint64_t>(JsonToFile(ParseJson(doc.Set("YMin", "\"0xFFF8000000000001\""))).YMin),
            0xFFF8000000000001ull);
}

TEST(ParamFileJson, SyntaxErrorsNameTheirLineAndColumn) {
  const JsonDocument doc;
  struct Case { const char* what; std::string text; const char* where; };
  const Case cases[] = {
      {"empty text", "", "JSON line 1, column 1: "},
      {"stray comma", "{\n  \"a\": 1,,\n}", "JSON line 2, column 10: "},
      {"raw line break in a string", "{\"a\":\n  \"x\ny\"}", "JSON line 2, column 5: "},
      {"duplicate member, after its name", doc.Replace("\"ExtraUpper\": 0,", "\"ExtraUpper\": 0, \"ExtraUpper\": 0,"),
       "JSON line 30, column 32: member \"ExtraUpper\" given twice"},
      {"number beyond a Double, at its last digit", "[1,\n 1e999]", "JSON line 2, column 6: "},
      {"nested too deeply", std::string(70, '[') + std::string(70, ']'), "JSON line 1, column 66: nested too deeply"},
  };
  for (const Case& c : cases) {
    try {
      ParseJson(c.text);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const JsonError& e) {
      const std::string message = e.what();
      // rfind with position 0 can match only at the start, so 0 means the message begins with the
      // expected place.
      EXPECT_EQ(message.rfind(c.where, 0), 0u) << c.what << ": " << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << c.what << ": one line";
    }
  }
}

TEST(ParamFileJson, NegativeZeroKeepsItsSign) {
  const JsonDocument doc;
  // signbit is needed because -0.0 == 0.0 holds, so a comparison of values would not see a lost
  // sign.
  EXPECT_TRUE(std::signbit(JsonToFile(ParseJson(doc.Set("XMin", "-0"))).XMin));
  EXPECT_FALSE(std::signbit(JsonToFile(ParseJson(doc.Set("XMin", "0"))).XMin));
  EXPECT_EQ(JsonToFile(ParseJson(doc.Set("BandHeight", "-0"))).BandHeight, 0);  // a whole number all the same
}

TEST(ParamFileJson, JsonTextToFileBytesReportsInsteadOfThrowing) {
  const std::span<const uint8_t> shipped = BuiltinParamFile();
  const params_json::ParamBytesResult good = params_json::JsonToParamBytes(FileToJson(ReadParamFileContents(shipped)));
  EXPECT_EQ(good.Error, "");
  // Passing both ends of both ranges makes equal compare the lengths too, so truncated output
  // fails.
  EXPECT_TRUE(std::equal(good.Bytes.begin(), good.Bytes.end(), shipped.begin(), shipped.end()));

  const JsonDocument doc;
  struct Case { const char* what; std::string text; uint64_t maxBytes; const char* error; };
  // An unfinished "{" is reported at column 2, just past the text. The third document describes a
  // file of 317 bytes against a limit of 100. In the last case the name really contains a line
  // break, which the message has to show escaped to remain one line.
  const Case cases[] = {
      {"malformed", "{", params_json::kMaxParamFileBytes, "JSON line 1, column 2: "},
      {"field out of range", doc.Set("FormulaId", "-1"), params_json::kMaxParamFileBytes,
       "field \"FormulaId\": expected a whole number from 0 to 255"},
      {"larger than allowed", doc.Text(), 100, "the file would be too large"},
      {"FileSize past the end of the file",
       doc.Replace("\"ReservedRecords\": [", "\"FileSize\": 5000000000, \"ReservedRecords\": ["),
       params_json::kMaxParamFileBytes, "FileSize must lie below the complete file size"},
      {"a field name with a line break", doc.Replace("\"ReservedRecords\": [", "\"odd\\nname\": 1, \"ReservedRecords\": ["),
       params_json::kMaxParamFileBytes, "field \"odd\\nname\": unknown field"},
  };
  for (const Case& c : cases) {
    const params_json::ParamBytesResult r = params_json::JsonToParamBytes(c.text, c.maxBytes);
    EXPECT_EQ(r.Error.rfind(c.error, 0), 0u) << c.what << ": " << r.Error;
    EXPECT_EQ(r.Error.find('\n'), std::string::npos) << c.what << ": an error is one line";
    // A result carries either an error or bytes, so a caller can never take a partly built file
    // for a good one.
    EXPECT_TRUE(r.Bytes.empty()) << c.what;
  }
}

TEST(ParamFileJson, ShippedSourceIsInTheWrittenLayout) {
  // data/tavrin_fs1.json, comment and all, is exactly what the writer makes of its contents, so a
  // palette imported into it changes the palette lines and nothing else.
  std::ifstream in(TAVRIN_SOURCE_DIR "/data/tavrin_fs1.json", std::ios::binary);
  const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const params_json::Json doc = ParseJson(source);
  ASSERT_TRUE(doc.contains("comment"));
  // The comment is handed to the writer separately because the file model has no place for it.
  EXPECT_TRUE(params_json::FileToJson(JsonToFile(doc), doc["comment"]) == source);
}

// ---- The tool itself ------------------------------------------------------------------------

TEST_F(ParamsToolTest, DumpThenBuildReproducesTheShippedFile) {
  const std::string shipped = TAVRIN_BINARY_DIR "/data/Tavrin.fs1";
  ASSERT_EQ(Run("dump '" + shipped + "'"), 0) << ReadText(Path("err.txt"));
  // Run sends the output of every call to out.txt, so the dump must be moved away before the next
  // call overwrites it.
  std::filesystem::rename(Path("out.txt"), Path("dump.json"));
  ASSERT_EQ(Run("build '" + Path("dump.json") + "' '" + Path("again.fs1") + "'"), 0) << ReadText(Path("err.txt"));
  EXPECT_EQ(ReadText(Path("again.fs1")), ReadText(shipped));
}

TEST_F(ParamsToolTest, BadArgumentsAndBadJsonEndWithStatus2AndWriteNothing) {
  // Two kinds of bad input: text that ends in the middle of a member, and a well-formed object
  // that lacks every field.
  WriteText(Path("bad.json"), "{\"Reserved0\": ");
  WriteText(Path("wrong.json"), "{}");
  struct Case { const char* what; std::string args; };
  const Case cases[] = {
      {"no arguments", ""},
      {"unknown command", "convert a b"},
      {"dump without a file", "dump"},
      {"build with one path", "build '" + Path("bad.json") + "'"},
      {"dump of a missing file", "dump '" + Path("missing.fs1") + "'"},
      {"build from a missing file", "build '" + Path("missing.json") + "' '" + Path("out.fs1") + "'"},
      {"malformed JSON", "build '" + Path("bad.json") + "' '" + Path("out.fs1") + "'"},
      {"JSON that is no file", "build '" + Path("wrong.json") + "' '" + Path("out.fs1") + "'"},
  };
  for (const Case& c : cases) {
    // Run gives -1 when the tool did not exit normally, so a crash is not mistaken for a refusal.
    EXPECT_EQ(Run(c.args), 2) << c.what;
    const std::string err = ReadText(Path("err.txt"));
    EXPECT_FALSE(err.empty()) << c.what;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << c.what << ": one line, got " << err;
    EXPECT_FALSE(std::filesystem::exists(Path("out.fs1"))) << c.what;
    // The temporary name is checked as well, so a refused build leaves no half-made output beside
    // the target.
    EXPECT_FALSE(std::filesystem::exists(Path("out.fs1.tmp"))) << c.what;
  }
}

}  // namespace
}  // namespace tavrin
