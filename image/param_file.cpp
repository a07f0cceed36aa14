#include "image/param_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "common/errors.h"

namespace tavrin {

namespace {

// Reads little-endian fields from a byte range; bytes past its end read as zero.
class ZeroFilledReader {
 public:
  explicit ZeroFilledReader(std::span<const uint8_t> bytes, uint64_t position = 0)
      : bytes_(bytes), pos_(position) {}

  uint64_t Position() const { return pos_; }
  void Skip(uint64_t count) { pos_ += count; }

  void Bytes(uint8_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i) out[i] = pos_ + i < bytes_.size() ? bytes_[pos_ + i] : 0;
    pos_ += count;
  }
  template <size_t N>
  std::array<uint8_t, N> Array() {
    std::array<uint8_t, N> a{};
    Bytes(a.data(), N);
    return a;
  }
  uint8_t U8() {
    uint8_t b = 0;
    Bytes(&b, 1);
    return b;
  }
  uint64_t Unsigned(size_t width) {
    uint8_t b[8] = {};
    Bytes(b, width);
    uint64_t v = 0;
    for (size_t i = width; i-- > 0;) v = (v << 8) | b[i];
    return v;
  }
  int16_t I16() { return static_cast<int16_t>(static_cast<uint16_t>(Unsigned(2))); }
  int32_t I32() { return static_cast<int32_t>(static_cast<uint32_t>(Unsigned(4))); }
  double F64() { return std::bit_cast<double>(Unsigned(8)); }

  FilterSpec Filter() {
    FilterSpec f;
    f.FilterId = I16();
    f.Enabled = I16();
    f.P1 = F64();
    f.P2 = F64();
    f.P3 = F64();
    f.P4 = F64();
    f.P5 = F64();
    f.ParamCount = U8();
    return f;
  }
  PaletteTriple Triple() {
    PaletteTriple t;
    t.Blue = U8();
    t.Green = U8();
    t.Red = U8();
    return t;
  }

 private:
  std::span<const uint8_t> bytes_;
  uint64_t pos_;
};

// Appends little-endian fields, silently dropping whatever would pass `limit` bytes.
class CappedWriter {
 public:
  CappedWriter(std::vector<uint8_t>& out, uint64_t limit) : out_(out), limit_(limit) {}

  void Bytes(const uint8_t* data, size_t count) {
    for (size_t i = 0; i < count && out_.size() < limit_; ++i) out_.push_back(data[i]);
  }
  void Zeros(uint64_t count) {
    const uint64_t room = limit_ - std::min<uint64_t>(limit_, out_.size());
    out_.resize(out_.size() + static_cast<size_t>(std::min(count, room)), 0);
  }
  template <size_t N>
  void Array(const std::array<uint8_t, N>& a) { Bytes(a.data(), N); }
  void U8(uint8_t v) { Bytes(&v, 1); }
  void Unsigned(uint64_t v, size_t width) {
    uint8_t b[8];
    for (size_t i = 0; i < width; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
    Bytes(b, width);
  }
  void I16(int16_t v) { Unsigned(static_cast<uint16_t>(v), 2); }
  void I32(int32_t v) { Unsigned(static_cast<uint32_t>(v), 4); }
  void F64(double v) { Unsigned(std::bit_cast<uint64_t>(v), 8); }

  void Filter(const FilterSpec& f) {
    I16(f.FilterId);
    I16(f.Enabled);
    F64(f.P1);
    F64(f.P2);
    F64(f.P3);
    F64(f.P4);
    F64(f.P5);
    U8(f.ParamCount);
  }
  void Triple(const PaletteTriple& t) {
    U8(t.Blue);
    U8(t.Green);
    U8(t.Red);
  }

 private:
  std::vector<uint8_t>& out_;
  uint64_t limit_;
};

// Entries of `size` bytes a section of `declared` entries at `position` actually reaches into
// the bytes present (a partly present entry counts).
uint64_t EntriesPresent(uint64_t declared, size_t size, uint64_t position, size_t available) {
  if (position >= available) return 0;
  const uint64_t reach = (available - position + size - 1) / size;
  return std::min(declared, reach);
}

struct Counts {
  int32_t Palette = 0;
  int32_t Outside = 0;
  int32_t Inside = 0;
  int32_t ExtraUpper = 0;
};

Counts ReadCounts(std::span<const uint8_t> bytes) {
  ZeroFilledReader r(bytes, kParamHeaderSize);
  Counts c;
  c.Palette = r.I32();
  c.Outside = r.I32();
  c.Inside = r.I32();
  c.ExtraUpper = r.I32();
  return c;
}

}  // namespace

uint64_t PaletteEntriesFor(int32_t paletteCount) { return paletteCount > 0 ? static_cast<uint64_t>(paletteCount) : 0; }
uint64_t FilterRecordsFor(int32_t filterCount) { return filterCount > 0 ? static_cast<uint64_t>(filterCount) : 0; }
uint64_t ReservedRecordsFor(int32_t extraUpper) {
  return extraUpper >= 0 ? static_cast<uint64_t>(extraUpper) + 1 : 0;
}

uint64_t ParamFileSize(int32_t paletteCount, int32_t outsideCount, int32_t insideCount, int32_t extraUpper) {
  return kParamPaletteOffset + 3 * PaletteEntriesFor(paletteCount) +
         kFilterRecordSize * (FilterRecordsFor(outsideCount) + FilterRecordsFor(insideCount)) +
         kReservedRecordSize * ReservedRecordsFor(extraUpper);
}

ParamFileContents ReadParamFileContents(std::span<const uint8_t> bytes) {
  ParamFileContents c;
  ZeroFilledReader r(bytes);
  c.Reserved0 = r.Array<4>();
  c.Reserved4 = r.Array<4>();
  c.FormulaId = r.U8();
  c.Reserved9 = r.Array<1>();
  c.Reserved10 = r.Array<8>();
  c.Reserved18 = r.Array<4>();
  c.XMin = r.F64();
  c.YMin = r.F64();
  c.XMax = r.F64();
  c.YMax = r.F64();
  c.Bailout = r.F64();
  c.MaxIter = r.F64();
  c.InterpolatePalette = r.U8();
  c.P1Re = r.F64();
  c.P1Im = r.F64();
  c.P2Re = r.F64();
  c.P2Im = r.F64();
  c.SpareParam = r.F64();
  c.BandHeight = r.I32();
  c.Reserved115 = r.Array<4>();
  c.OutsideFilter = r.Filter();
  c.InsideFilter = r.Filter();
  c.CycleFromMinimum = r.U8();
  c.Reserved210 = r.Array<1>();
  c.Reserved211 = r.Array<4>();

  c.PaletteCount = r.I32();
  c.OutsideFilterCount = r.I32();
  c.InsideFilterCount = r.I32();
  c.ExtraUpper = r.I32();

  // Each section: read the entries the bytes reach, then step over the whole declared section.
  auto section = [&](uint64_t declared, size_t size, auto&& readOne) {
    const uint64_t present = EntriesPresent(declared, size, r.Position(), bytes.size());
    const uint64_t start = r.Position();
    for (uint64_t i = 0; i < present; ++i) readOne();
    r.Skip(start + declared * size - r.Position());
  };
  section(PaletteEntriesFor(c.PaletteCount), 3, [&] { c.Palette.push_back(r.Triple()); });
  section(FilterRecordsFor(c.OutsideFilterCount), kFilterRecordSize, [&] { c.OutsideFilters.push_back(r.Filter()); });
  section(FilterRecordsFor(c.InsideFilterCount), kFilterRecordSize, [&] { c.InsideFilters.push_back(r.Filter()); });
  section(ReservedRecordsFor(c.ExtraUpper), kReservedRecordSize,
          [&] { c.ReservedRecords.push_back(r.Array<kReservedRecordSize>()); });

  const uint64_t end = r.Position();
  if (bytes.size() < end) {
    c.FileSize = bytes.size();
  } else {
    c.Trailing.assign(bytes.begin() + static_cast<std::ptrdiff_t>(end), bytes.end());
  }
  return c;
}

std::vector<uint8_t> SerializeParamFile(const ParamFileContents& c, uint64_t maxBytes) {
  const uint64_t paletteEntries = PaletteEntriesFor(c.PaletteCount);
  const uint64_t outsideRecords = FilterRecordsFor(c.OutsideFilterCount);
  const uint64_t insideRecords = FilterRecordsFor(c.InsideFilterCount);
  const uint64_t reservedRecords = ReservedRecordsFor(c.ExtraUpper);
  if (c.Palette.size() > paletteEntries) Raise(ErrorKind::InvalidCall, "more palette entries than PaletteCount");
  if (c.OutsideFilters.size() > outsideRecords)
    Raise(ErrorKind::InvalidCall, "more outside filters than OutsideFilterCount");
  if (c.InsideFilters.size() > insideRecords)
    Raise(ErrorKind::InvalidCall, "more inside filters than InsideFilterCount");
  if (c.ReservedRecords.size() > reservedRecords)
    Raise(ErrorKind::InvalidCall, "more reserved records than ExtraUpper + 1");

  const uint64_t complete = ParamFileSize(c.PaletteCount, c.OutsideFilterCount, c.InsideFilterCount, c.ExtraUpper);
  uint64_t total = complete + c.Trailing.size();
  if (c.FileSize) {
    if (*c.FileSize >= complete) Raise(ErrorKind::InvalidCall, "FileSize must lie below the complete file size");
    if (!c.Trailing.empty()) Raise(ErrorKind::InvalidCall, "a file that ends early has no trailing bytes");
    total = *c.FileSize;
  }
  if (total > maxBytes) Raise(ErrorKind::InvalidCall, "the file would be too large");

  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(total));
  CappedWriter w(out, total);
  w.Array(c.Reserved0);
  w.Array(c.Reserved4);
  w.U8(c.FormulaId);
  w.Array(c.Reserved9);
  w.Array(c.Reserved10);
  w.Array(c.Reserved18);
  w.F64(c.XMin);
  w.F64(c.YMin);
  w.F64(c.XMax);
  w.F64(c.YMax);
  w.F64(c.Bailout);
  w.F64(c.MaxIter);
  w.U8(c.InterpolatePalette);
  w.F64(c.P1Re);
  w.F64(c.P1Im);
  w.F64(c.P2Re);
  w.F64(c.P2Im);
  w.F64(c.SpareParam);
  w.I32(c.BandHeight);
  w.Array(c.Reserved115);
  w.Filter(c.OutsideFilter);
  w.Filter(c.InsideFilter);
  w.U8(c.CycleFromMinimum);
  w.Array(c.Reserved210);
  w.Array(c.Reserved211);

  w.I32(c.PaletteCount);
  w.I32(c.OutsideFilterCount);
  w.I32(c.InsideFilterCount);
  w.I32(c.ExtraUpper);

  for (const PaletteTriple& t : c.Palette) w.Triple(t);
  w.Zeros(3 * (paletteEntries - c.Palette.size()));
  for (const FilterSpec& f : c.OutsideFilters) w.Filter(f);
  w.Zeros(kFilterRecordSize * (outsideRecords - c.OutsideFilters.size()));
  for (const FilterSpec& f : c.InsideFilters) w.Filter(f);
  w.Zeros(kFilterRecordSize * (insideRecords - c.InsideFilters.size()));
  for (const ReservedRecord& rec : c.ReservedRecords) w.Array(rec);
  w.Zeros(kReservedRecordSize * (reservedRecords - c.ReservedRecords.size()));
  w.Bytes(c.Trailing.data(), c.Trailing.size());
  return out;
}

const char* DescribeParamFileFault(ParamFileFault fault) {
  switch (fault) {
    case ParamFileFault::None: return "usable";
    case ParamFileFault::PaletteTooSmall: return "palette has fewer than 2 entries";
    case ParamFileFault::PaletteTooLarge: return "palette has more than 16777216 entries";
    case ParamFileFault::BandHeightTooSmall: return "band height below 1";
    case ParamFileFault::FilterListTooLong: return "a filter list has more than 65536 records";
  }
  return "unknown fault";
}

ParamFileFault CheckParamFile(std::span<const uint8_t> bytes) {
  const Counts counts = ReadCounts(bytes);
  ZeroFilledReader r(bytes, kOffsetBandHeight);
  const int32_t bandHeight = r.I32();
  if (counts.Palette < 2) return ParamFileFault::PaletteTooSmall;
  if (counts.Palette > kMaxPaletteCount) return ParamFileFault::PaletteTooLarge;
  if (bandHeight < 1) return ParamFileFault::BandHeightTooSmall;
  if (counts.Outside > kMaxFilterListCount || counts.Inside > kMaxFilterListCount) {
    return ParamFileFault::FilterListTooLong;
  }
  return ParamFileFault::None;
}

uint64_t ParamBytesNeeded(std::span<const uint8_t> headerAndCounts) {
  const Counts c = ReadCounts(headerAndCounts);
  return kParamPaletteOffset + 3 * PaletteEntriesFor(c.Palette) +
         kFilterRecordSize * (FilterRecordsFor(c.Outside) + FilterRecordsFor(c.Inside));
}

ParamFileFault ParseParamBytes(RenderParams& p, std::span<const uint8_t> bytes, int32_t screenWidth,
                               int32_t screenHeight) {
  const ParamFileFault fault = CheckParamFile(bytes);
  if (fault != ParamFileFault::None) return fault;
  screenWidth = std::max(screenWidth, 0);
  screenHeight = std::max(screenHeight, 0);

  ZeroFilledReader r(bytes, kOffsetFormulaId);
  const uint8_t formulaId = r.U8();
  r = ZeroFilledReader(bytes, kOffsetXMin);
  const double xMin = r.F64();
  const double yMin = r.F64();
  const double xMax = r.F64();
  const double yMax = r.F64();
  const double bailout = r.F64();
  const double maxIter = r.F64();
  const bool interpolate = r.U8() != 0;
  const double p1Re = r.F64();
  const double p1Im = r.F64();
  const double p2Re = r.F64();
  r = ZeroFilledReader(bytes, kOffsetBandHeight);
  const int32_t bandHeight = r.I32();
  r = ZeroFilledReader(bytes, kOffsetOutsideFilter);
  const FilterSpec outsideFilter = r.Filter();
  const FilterSpec insideFilter = r.Filter();
  const bool cycleFromMinimum = r.U8() != 0;
  const Counts counts = ReadCounts(bytes);

  // Everything that allocates is built aside first: if memory runs out, `p` stays as it was.
  r = ZeroFilledReader(bytes, kParamPaletteOffset);
  std::vector<PaletteEntry> palette(static_cast<size_t>(counts.Palette));
  for (PaletteEntry& e : palette) {
    const PaletteTriple t = r.Triple();
    e.Blue = t.Blue;
    e.Green = t.Green;
    e.Red = t.Red;
  }
  auto readList = [&](int32_t count) {
    std::vector<FilterSpec> list(static_cast<size_t>(std::max(count, 0)));
    for (FilterSpec& f : list) f = r.Filter();
    return list;
  };
  std::vector<FilterSpec> outsideFilters = readList(counts.Outside);
  std::vector<FilterSpec> insideFilters = readList(counts.Inside);
  // Reserved records follow; nothing uses them, so they are not read.

  const int32_t bandLines = std::min(bandHeight, screenHeight);
  PixelGrid grid;
  grid.Allocate(screenWidth, screenHeight, bandLines);
  DibImage bandDib = MakeDibImage(screenWidth, bandLines, true);
  DibImage screenDib = MakeDibImage(screenWidth, screenHeight, true);

  p.FormulaId = formulaId;
  p.ScreenWidth = screenWidth;
  p.ScreenHeight = screenHeight;
  p.XMin = xMin;
  p.YMin = yMin;
  p.XMax = xMax;
  p.YMax = yMax;
  p.Bailout = bailout;
  p.MaxIter = maxIter;
  p.InterpolatePalette = interpolate;
  p.P1Re = p1Re;
  p.P1Im = p1Im;
  p.P2Re = p2Re;
  p.BandHeight = bandHeight;
  p.OutsideFilter = outsideFilter;
  p.InsideFilter = insideFilter;
  p.CycleFromMinimum = cycleFromMinimum;
  p.Palette = std::move(palette);
  p.OutsideFilters = std::move(outsideFilters);  // a count of 0 or less: an empty list
  p.InsideFilters = std::move(insideFilters);
  p.Grid = std::move(grid);
  p.BandDib = std::move(bandDib);
  p.ScreenDib = std::move(screenDib);
  return ParamFileFault::None;
}

}  // namespace tavrin
