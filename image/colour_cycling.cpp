#include "image/colour_cycling.h"

#include <algorithm>
#include <cmath>

#include "common/errors.h"
#include "common/numeric.h"
#include "image/dib_buffer.h"

namespace tavrin {

namespace {

// Walks the screen in the row order of a bottom-up DIB and hands each pixel's screen-wide Iter
// value to `visit`. The grid covers the screen; should it hold fewer values (already freed), the
// pixels it lacks count as 0 rather than being read from beyond its end.
template <class Visit>
void ForEachPixelBottomUp(const RenderParams& p, Visit&& visit) {
  const int32_t w = std::max(p.ScreenWidth, 0);
  const int32_t h = std::max(p.ScreenHeight, 0);
  const PixelGrid& grid = p.Grid;
  const std::vector<double>& iter = grid.IterValues();
  const bool gridWhole = static_cast<size_t>(grid.Width()) * static_cast<size_t>(std::max(grid.Height(), 0)) <=
                         iter.size();
  for (int32_t r = 0; r < h; ++r) {
    const int32_t line = h - 1 - r;
    const double* row = nullptr;
    int32_t held = 0;
    if (gridWhole && line < grid.Height()) {
      row = iter.data() + static_cast<size_t>(line) * static_cast<size_t>(grid.Width());
      held = std::min(w, grid.Width());
    }
    for (int32_t x = 0; x < held; ++x) visit(row[x]);
    for (int32_t x = held; x < w; ++x) visit(0.0);
  }
}

// The offset of one value; a NaN (the colouring leaves it as it is) gives 0.
inline int32_t OffsetOf(double v) { return std::isnan(v) ? 0 : ToInt32(v); }

// Deletes the frame buffer however the run ends.
class FrameBuffer {
 public:
  FrameBuffer(ShowHost& host, DibBuffer buffer) : host_(host), buffer_(buffer) {}
  ~FrameBuffer() { DeleteDibBuffer(host_, buffer_); }
  FrameBuffer(const FrameBuffer&) = delete;
  FrameBuffer& operator=(const FrameBuffer&) = delete;
  SurfaceId Surface() const { return buffer_.Surface; }

 private:
  ShowHost& host_;
  DibBuffer buffer_;
};

}  // namespace

CycleOffsets ComputeCycleOffsets(const RenderParams& p) {
  CycleOffsets o;
  const size_t count = static_cast<size_t>(std::max(p.ScreenWidth, 0)) * static_cast<size_t>(std::max(p.ScreenHeight, 0));
  o.Offsets.reserve(count);
  int32_t minOffset = 0;
  bool first = true;
  auto keep = [&](int32_t offset) {
    o.Offsets.push_back(offset);
    if (first || offset < minOffset) minOffset = offset;
    first = false;
  };
  if (p.CycleFromMinimum) {
    // Count the colours from the smallest value on the screen.
    double hi = -1000000.0;
    ForEachPixelBottomUp(p, [&](double v) {
      if (v > hi) hi = v;
    });
    double lo = hi;
    ForEachPixelBottomUp(p, [&](double v) {
      if (v < lo) lo = v;
    });
    ForEachPixelBottomUp(p, [&](double v) { keep(OffsetOf(v - lo)); });
    o.MaxOffset = ToInt32(hi - lo);
  } else {
    int32_t maxOffset = 0;
    ForEachPixelBottomUp(p, [&](double v) {
      const int32_t offset = OffsetOf(v);
      keep(offset);
      if (v > maxOffset) maxOffset = offset;
    });
    o.MaxOffset = maxOffset;
  }
  o.MinOffset = minOffset;
  return o;
}

std::vector<uint32_t> MakeColourTable(const RenderParams& p) {
  std::vector<uint32_t> table(static_cast<size_t>(std::max(p.PaletteCount, 0)), 0u);
  const size_t known = std::min(table.size(), p.Palette.size());
  for (size_t e = 0; e < known; ++e) {
    const PaletteEntry& c = p.Palette[e];
    table[e] = (static_cast<uint32_t>(c.Blue) & 0xFFu) | ((static_cast<uint32_t>(c.Green) & 0xFFu) << 8) |
               ((static_cast<uint32_t>(c.Red) & 0xFFu) << 16);
  }
  return table;
}

void DrawCycleFrame(const std::vector<int32_t>& offsets, const std::vector<uint32_t>& table, int32_t shift,
                    std::vector<uint32_t>& framePixels) {
  const uint32_t* shifted = table.data() + shift;
  const int32_t* off = offsets.data();
  uint32_t* out = framePixels.data();
  const size_t n = offsets.size();
  for (size_t i = 0; i < n; ++i) out[i] = shifted[off[i]];
}

bool CycleFrameTopDown(const RenderParams& p, int32_t k, std::vector<uint32_t>& pixels) {
  const CycleOffsets o = ComputeCycleOffsets(p);
  const std::vector<uint32_t> table = MakeColourTable(p);
  const int32_t tableTop = p.PaletteCount - 1;
  if (o.MaxOffset >= tableTop) return false;
  if (o.MinOffset < 0) Raise(ErrorKind::Subscript, "palette offset below 0");
  ShiftWalk walk{tableTop - o.MaxOffset};
  for (int32_t f = 0; f < k; ++f) {
    walk.Current();
    walk.Advance();
  }
  std::vector<uint32_t> bottomUp(o.Offsets.size());
  DrawCycleFrame(o.Offsets, table, walk.Current(), bottomUp);
  const size_t w = static_cast<size_t>(std::max(p.ScreenWidth, 0));
  const size_t h = static_cast<size_t>(std::max(p.ScreenHeight, 0));
  pixels.resize(bottomUp.size());
  for (size_t r = 0; r < h; ++r) std::copy_n(bottomUp.begin() + r * w, w, pixels.begin() + (h - 1 - r) * w);
  return true;
}

void CycleColours(RenderParams& p, const Settings& settings, ShowHost& host) {
  p.StopRequested = false;
  FrameBuffer buffer(host, CreateDibBuffer(host, p.ScreenDib, p));

  const CycleOffsets o = ComputeCycleOffsets(p);
  const std::vector<uint32_t> table = MakeColourTable(p);
  const int32_t tableTop = p.PaletteCount - 1;

  if (o.MaxOffset >= tableTop) {
    host.ShowMessage(kNoFramesMessage, MessageIcon::None);
    return;  // StopRequested stays false here
  }
  // Offsets below 0 would read before the colour table at the very first frame.
  if (o.MinOffset < 0) Raise(ErrorKind::Subscript, "palette offset below 0");

  const int32_t w = std::max(p.ScreenWidth, 0);
  const int32_t h = std::max(p.ScreenHeight, 0);
  // The frame's description: the screen image's header, sized to the frame we hand over.
  BitmapInfoHeader header = p.ScreenDib.InfoHeader;
  header.biWidth = w;
  header.biHeight = h;
  header.biBitCount = 32;
  header.biSizeImage = static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * 4u;

  std::vector<uint32_t> framePixels(o.Offsets.size());
  ShiftWalk walk{tableTop - o.MaxOffset};
  int32_t frame = 0;
  int32_t messages = 0;

  // Present on the display's beat; when a frame ran late, the next one follows at once rather
  // than several in a burst.
  const double fi = host.FrameIntervalMs();
  const double interval = std::isfinite(fi) && fi > 0 ? fi : 0.0;
  double due = host.NowMs();

  do {
    DrawCycleFrame(o.Offsets, table, walk.Current(), framePixels);
    host.TransferLines(buffer.Surface(), header, framePixels.data(), h);
    host.SleepUntilMs(due);
    host.CopyToWindow(buffer.Surface(), 0, 0, w, h);
    due = std::max(due + interval, host.NowMs());

    if (++messages == kCycleFramesPerPump) {
      messages = 0;
      host.PumpMessages();
      if (p.StopRequested) break;
    } else if (host.InputPending()) {
      // A key or a button waits: answer it now rather than up to 19 frames later.
      host.PumpMessages();
      if (p.StopRequested) break;
    }
    walk.Advance();
    ++frame;
  } while (frame <= settings.CycleInterval);

  p.StopRequested = true;
}

void MeltTransition(ShowHost& host, RandomSource& random) {
  SkipOnError([&] { random.SeedFromTimeOfDay(host.SecondsSinceMidnight()); });
  const int32_t clientWidth = host.ClientWidth();
  const int32_t clientHeight = host.ClientHeight();
  const double lastPass = 1.5 * static_cast<double>(clientHeight);

  // Pass is kept wider than 16 bits so that no screen height can make the count stall.
  int32_t pass = 0;
  int32_t count = 0;
  int16_t x = 0, y = 0, dx = 0, dy = 0;
  const double start = host.NowMs();

  for (;;) {
    const double r1 = random.Next();
    const double r2 = random.Next();
    const double r3 = random.Next();
    const double r4 = random.Next();
    // A value that does not fit keeps the previous one, as a skipped statement would. X stays
    // at most ClientWidth - 128, so a block (100 wide, moved by at most 1) never reaches the
    // right-most 27 columns.
    SkipOnError([&] { x = ToInt16(static_cast<double>(clientWidth - 128) * r1); });
    SkipOnError([&] { y = ToInt16(static_cast<double>(pass - 128) * r2); });
    SkipOnError([&] { dx = ToInt16(2.0 * r3 - 1.0); });
    SkipOnError([&] { dy = ToInt16(2.0 * r4 - 1.0); });
    const int32_t blockHeight = std::min(pass, kMeltMaxBlockHeight);

    host.CopyWithinWindow(x, y, kMeltBlockWidth, blockHeight, x + dx, y + dy);
    host.PumpMessages();

    if (++count >= kMeltMovesPerPass) {
      count = 0;
      ++pass;
      host.SleepUntilMs(start + static_cast<double>(pass) * kMeltPassMs);
      if (pass > lastPass) break;
    }
  }
}

}  // namespace tavrin
