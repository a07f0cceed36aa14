// tavrin-render from the outside: its files hold what the pipeline drew, bad arguments write
// nothing and end with status 2.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/random.h"
#include "deep/deep_engine.h"
#include "show/band_renderer.h"
#include "image/builtin_params.h"
#include "image/filters.h"
#include "image/param_file.h"
#include "platform/headless/headless_host.h"
#include "show/scene_presets.h"
#include "tests/support/render_tool_fixture.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

using RenderTool = testing::RenderToolTest;

// Reads an unsigned number of up to four bytes, lowest byte first: the bytes 10 00 in hex give 16.
// Each char passes through uint8_t before widening, because a signed char of 0x80 or more would
// otherwise set all the higher bits. The caller must make sure that at + bytes stays within the
// string.
uint32_t Le(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
  return v;
}

struct Npy {
  std::string header;
  std::string data;
};

// Splits a version 1.0 .npy file: six magic bytes, two version bytes, a two-byte header length at
// offset 8, then the header text from offset 10 and the records after it. The checks are EXPECT
// because ASSERT cannot be used in a function that returns a value.
Npy ReadNpy(const std::string& bytes) {
  Npy n;
  EXPECT_EQ(bytes.substr(0, 6), std::string("\x93NUMPY"));
  EXPECT_EQ(bytes[6], 1);
  EXPECT_EQ(bytes[7], 0);
  const uint32_t length = Le(bytes, 8, 2);
  // The preamble and header together fill a multiple of 64 bytes, so a header of 118 bytes puts
  // the data at 128.
  EXPECT_EQ((10 + length) % 64, 0u);
  n.header = bytes.substr(10, length);
  EXPECT_EQ(n.header.back(), '\n');
  n.data = bytes.substr(10 + length);
  return n;
}

// Records are packed at 60 bytes, so a double may start at an address that is not a multiple of 8
// (record 1 starts at byte 60). Copying it out avoids a misaligned read. In these tests offset 0
// is Iter and 44 is Xpos.
double Field(const Npy& n, size_t record, size_t offset) {
  double v;
  std::memcpy(&v, n.data.data() + record * 60 + offset, 8);
  return v;
}

TEST_F(RenderTool, FilesHoldWhatThePipelineDrew) {
  ASSERT_EQ(Run("--size 16x12 --scene 1 --depth 30 --png " + Path("a.png") + " --bmp " + Path("a.bmp") + " --raw " +
                Path("raw.npy") + " --grid " + Path("grid.npy")),
            0)
      << Err();

  // The same render in this process.
  RenderParams p;
  ASSERT_EQ(ParseParamBytes(p, BuiltinParamFile()), std::nullopt);
  AllocateForScreen(p, 16, 12);
  Settings s;
  s.PresetIndex = 1;
  s.Depth = 30;
  RandomSource random;
  PrepareScene(p, s, random);
  HeadlessHost host(16, 12);
  RenderImage(p, host, ComputeContextFromEnvironment());

  // BMP: 24-bit, bottom-up, rows of 48 bytes (no padding needed at 16 pixels).
  const std::string bmp = ReadText(Path("a.bmp"));
  // The pixels start after 54 bytes of headers, so this file has 54 + 576 = 630 bytes. The ASSERT
  // keeps the reads below inside the string.
  ASSERT_EQ(bmp.size(), 54u + 16u * 12u * 3u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(Le(bmp, 18, 4), 16u);
  EXPECT_EQ(Le(bmp, 22, 4), 12u);
  EXPECT_EQ(Le(bmp, 28, 2), 24u);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) {
      // The bottom row comes first in the file: y = 11 starts at byte 54, and y = 0 at 54 + 11 *
      // 48 = 582.
      const size_t at = 54 + static_cast<size_t>(11 - y) * 48 + static_cast<size_t>(x) * 3;
      // The file stores blue, green, red; read lowest byte first, they put red in bits 16 to 23,
      // as in the window's pixels.
      const uint32_t bgr = Le(bmp, at, 3);
      ASSERT_EQ(bgr, host.Pixel(x, y)) << x << "," << y;
    }

  EXPECT_EQ(ReadText(Path("a.png")).substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));

  const Npy raw = ReadNpy(ReadText(Path("raw.npy")));
  const Npy grid = ReadNpy(ReadText(Path("grid.npy")));
  EXPECT_NE(raw.header.find("'shape': (12, 16)"), std::string::npos) << raw.header;
  EXPECT_NE(raw.header.find("('Inside', '<i4')"), std::string::npos) << raw.header;
  ASSERT_EQ(raw.data.size(), 16u * 12u * 60u);
  ASSERT_EQ(grid.data.size(), raw.data.size());
  int changed = 0;
  for (size_t i = 0; i < 16 * 12; ++i) {
    // Records run row by row from the top, unlike the BMP: i = 35 is y = 2, x = 3.
    const int y = static_cast<int>(i / 16), x = static_cast<int>(i % 16);
    EXPECT_EQ(Field(grid, i, 0), p.Grid.Iter(y, x)) << i;  // folded values, as the screen holds them
    changed += Field(raw, i, 0) != Field(grid, i, 0);
    EXPECT_EQ(Field(raw, i, 44), Field(grid, i, 44));  // Xpos: only Iter differs
    int32_t inside;
    std::memcpy(&inside, raw.data.data() + i * 60 + 40, 4);
    EXPECT_TRUE(inside == 0 || inside == 1);
  }
  // At least one Iter must differ, or the raw file could be a second copy of the folded grid.
  EXPECT_GT(changed, 0);
}

TEST_F(RenderTool, BadArgumentsWriteNothing) {
  // Each case pairs the arguments with the option the error must name. --centre and --width are
  // refused without each other, and together they are refused beside --view.
  const struct {
    const char* args;
    const char* named;
  } cases[] = {
      {"--size 0x10", "--size"},      {"--size 10", "--size"},         {"--scene two", "--scene"},
      {"--depth 99999", "--depth"},   {"--p1 1", "--p1"},              {"--view 1,2,3", "--view"},
      {"--formula 300", "--formula"}, {"--bailout x", "--bailout"},    {"--maxiter", "--maxiter"},
      {"--colour red", "--colour"},   {"--params /no/such/file", "--params"},
      {"--frame 3", "--frame"},       {"--size=0x10", "--size"},       {"--frame 3 a.png b", "--frame"},
      {"--engine vector", "--engine"}, {"--threads 0", "--threads"},  {"--threads 65", "--threads"},
      {"--frame 3 a.png --frame-scale 0x5", "--frame-scale"}, {"--frame-scale 8x6", "--frame-scale"},
      {"--centre 1,2", "--centre"}, {"--width 1e-9", "--width"}, {"--centre 1 --width 1", "--centre"},
      {"--centre 0,x --width 1e-30", "--centre"}, {"--centre 0,0 --width -1e-3", "--centre"},
      {"--centre 0,0 --width 1e-3 --view 0,0,1,1", "--view"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // A valid --png follows each case, so there is an output the tool could wrongly have written.
    // After the bare --maxiter, it also stands where the value should be.
    EXPECT_EQ(Run(std::string(c.args) + " --png " + Path("out.png")), 2);
    const std::string err = Err();
    EXPECT_NE(err.find(c.named), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_FALSE(fs::exists(Path("out.png")));
  }
}

// The engine and the thread count choose how the picture is computed, never what it is; --time
// adds one line on standard output and writes nothing else.
TEST_F(RenderTool, EngineAndThreadsGiveTheSamePicture) {
  const std::string common = "--size 40x30 --scene 7 --depth 40 --grid ";
  ASSERT_EQ(Run(common + Path("ref.npy") + " --png " + Path("ref.png") + " --engine scalar --threads 1"), 0) << Err();
  for (const char* choice : {"--engine fast", "--engine fast --threads 3", "--threads 2 --engine scalar"}) {
    SCOPED_TRACE(choice);
    // ASSERT, because the rounds share their file names: after a failed run the comparison could
    // pass on the files of the round before.
    ASSERT_EQ(Run(common + Path("got.npy") + " --png " + Path("got.png") + " " + choice), 0) << Err();
    EXPECT_EQ(ReadText(Path("got.npy")), ReadText(Path("ref.npy")));
    EXPECT_EQ(ReadText(Path("got.png")), ReadText(Path("ref.png")));
  }
  // The > sends standard output to a file, which relies on Run passing its arguments through a
  // shell.
  ASSERT_EQ(Run("--size 8x6 --time >" + Path("time.txt")), 0) << Err();
  const std::string timed = ReadText(Path("time.txt"));
  EXPECT_EQ(timed.rfind("render_seconds ", 0), 0u) << timed;
  EXPECT_EQ(std::count(timed.begin(), timed.end(), '\n'), 1) << timed;
}

// A view given by centre and width: past a double's reach through the deep engine, whose records
// the --raw file holds; within it, the same picture as the rectangle through --view.
TEST_F(RenderTool, CentreAndWidthDrawDeepViews) {
  const std::string deep = "--size 24x16 --scene 1 --p1 0,0 --formula 0 --bailout 4 --maxiter 2000 ";
  // Doubles near 1 lie about 1e-16 apart, so at this width all the rows would fall on the same
  // ordinate in plain double arithmetic.
  ASSERT_EQ(Run(deep + "--centre 3e-101,1 --width 1e-100 --raw " + Path("raw.npy") + " --png " + Path("a.png")), 0)
      << Err();
  DeepInputs in;
  // The view stays text, as on the command line. These inputs must repeat the numbers given to the
  // tool, or the records cannot match.
  in.View = {"3e-101", "1", "1e-100"};
  in.Bailout = 4;
  in.MaxIter = 2000;
  in.ScreenWidth = 24;
  in.ScreenHeight = 16;
  std::vector<PixelRecord> want(24 * 16);
  DeepPicture(in).ComputeLines(0, 15, RecordBand{want.data(), 24, 16}, ComputeContext{});
  const Npy raw = ReadNpy(ReadText(Path("raw.npy")));
  ASSERT_EQ(raw.data.size(), want.size() * 60u);
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(Field(raw, i, 0), want[i].Iter) << i;
    EXPECT_EQ(Field(raw, i, 44), want[i].Xpos) << i;
  }

  const std::string shallow = "--size 24x16 --scene 1 --formula 0 --maxiter 200 --png ";
  ASSERT_EQ(Run(shallow + Path("c.png") + " --centre -0.5,0 --width 3"), 0) << Err();
  // At 24 x 16 a width of 3 gives a height of 2, so the centre -0.5,0 spans -2 to 1 across and -1
  // to 1 upwards, which is this rectangle.
  ASSERT_EQ(Run(shallow + Path("v.png") + " --view -2,-1,1,1"), 0) << Err();
  EXPECT_EQ(ReadText(Path("c.png")), ReadText(Path("v.png")));

  // A formula without a deep form stops at a double's reach, saying so.
  EXPECT_EQ(Run("--size 8x6 --formula 5 --centre 0,1 --width 1e-30 --png " + Path("d.png")), 1);
  // The arguments themselves are well formed, so the status is 1 here and not the 2 of a bad
  // argument.
  EXPECT_NE(Err().find("no deep form"), std::string::npos) << Err();
  EXPECT_FALSE(fs::exists(Path("d.png")));
}

}  // namespace
}  // namespace tavrin
