#pragma once
// The parameter file Tavrin.fs1: the palette, the band height, the colouring switches and the
// primary filters the show starts from.
//
// Layout: packed little-endian, no padding, six sections in this order:
//   header (215 bytes) | four counts (16) | palette (PaletteCount x 3 bytes: blue, green, red) |
//   OutsideFilterCount x 45-byte filter records | InsideFilterCount x 45-byte filter records |
//   (ExtraUpper + 1) x 35-byte reserved records.
// A file that ends early reads as zeros from where it ends.
//
// Two views of the same bytes live here:
// - ParamFileContents: every byte of a file, reserved ones included, for the tavrin-params tool
//   (ReadParamFileContents and SerializeParamFile are exact inverses).
// - ParseParamBytes: what the show takes from a file into RenderParams (reading the file from
//   disk and the fallback on the built-in parameters: image/load_param_file.h).
//
// The layout is declared once, in the field tables below (RecordLayout): reading, writing, the
// show's parse and the JSON form of tavrin-params all follow them. A new header field is one more
// member of ParamFileContents and one more row in RecordLayout<ParamFileContents>.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "image/render_params.h"

namespace tavrin {

inline constexpr size_t kParamHeaderSize = 215;
inline constexpr size_t kParamCountsSize = 16;
inline constexpr size_t kParamPaletteOffset = kParamHeaderSize + kParamCountsSize;  // 231
inline constexpr size_t kFilterRecordSize = 45;
inline constexpr size_t kReservedRecordSize = 35;

// Largest counts the program honours. A file asking for more is not used: sizing memory from an
// unchecked 32-bit count would let one damaged file exhaust the machine.
inline constexpr int32_t kMaxPaletteCount = 1 << 24;
inline constexpr int32_t kMaxFilterListCount = 1 << 16;

struct PaletteTriple {
  uint8_t Blue = 0;
  uint8_t Green = 0;
  uint8_t Red = 0;
  bool operator==(const PaletteTriple&) const = default;
};

using ReservedRecord = std::array<uint8_t, kReservedRecordSize>;

// Every byte of a parameter file. Fields keep their stored values (flag bytes are not reduced to
// 0/1, counts are not clamped), so a file survives a read and a write unchanged.
struct ParamFileContents {
  // Header, in file order.
  std::array<uint8_t, 4> Reserved0{};
  std::array<uint8_t, 4> Reserved4{};
  uint8_t FormulaId = 0;
  std::array<uint8_t, 1> Reserved9{};
  std::array<uint8_t, 8> Reserved10{};
  std::array<uint8_t, 4> Reserved18{};
  double XMin = 0;
  double YMin = 0;
  double XMax = 0;
  double YMax = 0;
  double Bailout = 0;
  double MaxIter = 0;
  uint8_t InterpolatePalette = 0;
  double P1Re = 0;
  double P1Im = 0;
  double P2Re = 0;
  double P2Im = 0;
  double SpareParam = 0;
  int32_t BandHeight = 0;
  std::array<uint8_t, 4> Reserved115{};
  FilterSpec OutsideFilter;
  FilterSpec InsideFilter;
  uint8_t CycleFromMinimum = 0;
  std::array<uint8_t, 1> Reserved210{};
  std::array<uint8_t, 4> Reserved211{};

  // Counts.
  int32_t PaletteCount = 0;
  int32_t OutsideFilterCount = 0;
  int32_t InsideFilterCount = 0;
  int32_t ExtraUpper = 0;  // last index of the reserved records

  // Sections. Each holds as many entries as its count says (none for a count of 0 or less),
  // except in a file that ends early, where an entry the file does not reach is left out.
  std::vector<PaletteTriple> Palette;
  std::vector<FilterSpec> OutsideFilters;
  std::vector<FilterSpec> InsideFilters;
  std::vector<ReservedRecord> ReservedRecords;

  // Set when the file ends before its last section does: its length in bytes. Everything from
  // there on reads as zero, so the entries above hold zeros past that point.
  std::optional<uint64_t> FileSize;
  // Bytes after the last section (nothing reads them; kept so that a file survives unchanged).
  std::vector<uint8_t> Trailing;
};

// ---- The layout ------------------------------------------------------------------------------

// One field of a record stored at a fixed offset: its name (also its key in the JSON form), its
// offset from the start of the record and the member that holds it in memory. `Show` is where the
// show copies the value in RenderParams (or PaletteEntry), nullptr for a field read and ignored.
// Stored as: uint8_t, int16_t and int32_t little-endian, double as IEEE binary64 little-endian,
// std::array<uint8_t, N> as its bytes, and a record type with a RecordLayout as its fields.
template <typename Record, typename T, typename ShowMember = std::nullptr_t>
struct RecordField {
  using Type = T;
  const char* Name;
  size_t Offset;
  T Record::*Member;
  ShowMember Show = nullptr;
};

// A field the show reads and ignores (or that only the tool keeps).
template <typename Record, typename T>
constexpr RecordField<Record, T> Kept(const char* name, size_t offset, T Record::*member) {
  return {name, offset, member};
}
// A field the show copies; a byte copied into a bool means "not 0".
template <typename Record, typename T, typename ShowMember>
constexpr RecordField<Record, T, ShowMember> Copied(const char* name, size_t offset, T Record::*member,
                                                    ShowMember show) {
  return {name, offset, member, show};
}

// The fields of a fixed-layout record, in stored order (specialised below).
template <typename Record>
struct RecordLayout;

template <typename T>
concept LaidOutRecord = requires { RecordLayout<T>::Fields; };

template <>
struct RecordLayout<PaletteTriple> {
  using T = PaletteTriple;
  static constexpr auto Fields = std::make_tuple(  //
      Copied("Blue", 0, &T::Blue, &PaletteEntry::Blue),
      Copied("Green", 1, &T::Green, &PaletteEntry::Green),
      Copied("Red", 2, &T::Red, &PaletteEntry::Red));
};

// The 45-byte filter record, the file form of FilterSpec.
template <>
struct RecordLayout<FilterSpec> {
  using T = FilterSpec;
  static constexpr auto Fields = std::make_tuple(  //
      Kept("FilterId", 0, &T::FilterId),
      Kept("Enabled", 2, &T::Enabled),  // not 0 = enabled
      Kept("P1", 4, &T::P1),
      Kept("P2", 12, &T::P2),
      Kept("P3", 20, &T::P3),
      Kept("P4", 28, &T::P4),
      Kept("P5", 36, &T::P5),
      Kept("ParamCount", 44, &T::ParamCount));
};

// The fixed part of the file: the 215-byte header and the four counts at offset 215. The sections
// follow (kParamFileSections).
template <>
struct RecordLayout<ParamFileContents> {
  using C = ParamFileContents;
  using P = RenderParams;
  static constexpr auto Fields = std::make_tuple(  //
      Kept("Reserved0", 0, &C::Reserved0),
      Kept("Reserved4", 4, &C::Reserved4),
      Copied("FormulaId", 8, &C::FormulaId, &P::FormulaId),
      Kept("Reserved9", 9, &C::Reserved9),
      Kept("Reserved10", 10, &C::Reserved10),
      Kept("Reserved18", 18, &C::Reserved18),
      Copied("XMin", 22, &C::XMin, &P::XMin),
      Copied("YMin", 30, &C::YMin, &P::YMin),
      Copied("XMax", 38, &C::XMax, &P::XMax),
      Copied("YMax", 46, &C::YMax, &P::YMax),
      Copied("Bailout", 54, &C::Bailout, &P::Bailout),
      Copied("MaxIter", 62, &C::MaxIter, &P::MaxIter),
      Copied("InterpolatePalette", 70, &C::InterpolatePalette, &P::InterpolatePalette),
      Copied("P1Re", 71, &C::P1Re, &P::P1Re),
      Copied("P1Im", 79, &C::P1Im, &P::P1Im),
      Copied("P2Re", 87, &C::P2Re, &P::P2Re),
      Kept("P2Im", 95, &C::P2Im),
      Kept("SpareParam", 103, &C::SpareParam),
      Copied("BandHeight", 111, &C::BandHeight, &P::BandHeight),
      Kept("Reserved115", 115, &C::Reserved115),
      Copied("OutsideFilter", 119, &C::OutsideFilter, &P::OutsideFilter),
      Copied("InsideFilter", 164, &C::InsideFilter, &P::InsideFilter),
      Copied("CycleFromMinimum", 209, &C::CycleFromMinimum, &P::CycleFromMinimum),
      Kept("Reserved210", 210, &C::Reserved210),
      Kept("Reserved211", 211, &C::Reserved211),
      // The counts; the show takes them with the sections they size.
      Kept("PaletteCount", 215, &C::PaletteCount),
      Kept("OutsideFilterCount", 219, &C::OutsideFilterCount),
      Kept("InsideFilterCount", 223, &C::InsideFilterCount),
      Kept("ExtraUpper", 227, &C::ExtraUpper));
};

// Number of entries a section holds for a stored count (negative counts hold none).
constexpr uint64_t PaletteEntriesFor(int32_t paletteCount) {
  return paletteCount > 0 ? static_cast<uint64_t>(paletteCount) : 0;
}
constexpr uint64_t FilterRecordsFor(int32_t filterCount) {
  return filterCount > 0 ? static_cast<uint64_t>(filterCount) : 0;
}
constexpr uint64_t ReservedRecordsFor(int32_t extraUpper) {
  return extraUpper >= 0 ? static_cast<uint64_t>(extraUpper) + 1 : 0;
}

// A section after the fixed part: its name, its entries and the count that sizes it.
template <typename T>
struct FileSection {
  using Entry = T;
  const char* Name;
  std::vector<T> ParamFileContents::*Entries;
  int32_t ParamFileContents::*Count;
  uint64_t (*EntriesFor)(int32_t count);
};

// The sections in file order, from offset 231 on with no gaps.
inline constexpr auto kParamFileSections = std::make_tuple(
    FileSection<PaletteTriple>{"Palette", &ParamFileContents::Palette, &ParamFileContents::PaletteCount,
                               PaletteEntriesFor},
    FileSection<FilterSpec>{"OutsideFilters", &ParamFileContents::OutsideFilters,
                            &ParamFileContents::OutsideFilterCount, FilterRecordsFor},
    FileSection<FilterSpec>{"InsideFilters", &ParamFileContents::InsideFilters,
                            &ParamFileContents::InsideFilterCount, FilterRecordsFor},
    FileSection<ReservedRecord>{"ReservedRecords", &ParamFileContents::ReservedRecords,
                                &ParamFileContents::ExtraUpper, ReservedRecordsFor});

// Calls `visit` with each element of a field or section table, in order.
template <typename Table, typename Visit>
constexpr void ForEachOf(const Table& table, Visit&& visit) {
  std::apply([&](const auto&... item) { (visit(item), ...); }, table);
}

template <typename T>
struct IsByteArray : std::false_type {};
template <size_t N>
struct IsByteArray<std::array<uint8_t, N>> : std::true_type {};

// Bytes a value of type T takes in the file.
template <typename T>
constexpr size_t StoredWidth() {
  if constexpr (IsByteArray<T>::value) {
    return std::tuple_size_v<T>;
  } else if constexpr (LaidOutRecord<T>) {
    size_t end = 0;
    ForEachOf(RecordLayout<T>::Fields, [&](const auto& field) {
      end = field.Offset + StoredWidth<typename std::remove_cvref_t<decltype(field)>::Type>();
    });
    return end;
  } else {
    static_assert(std::is_same_v<T, double> || std::is_same_v<T, uint8_t> || std::is_same_v<T, int16_t> ||
                  std::is_same_v<T, int32_t>);
    return sizeof(T);
  }
}

// Whether each field of a record starts where the one before it ends, the first at offset 0.
template <typename T>
constexpr bool IsPacked() {
  size_t next = 0;
  bool packed = true;
  ForEachOf(RecordLayout<T>::Fields, [&](const auto& field) {
    packed = packed && field.Offset == next;
    next = field.Offset + StoredWidth<typename std::remove_cvref_t<decltype(field)>::Type>();
  });
  return packed;
}

static_assert(IsPacked<PaletteTriple>() && StoredWidth<PaletteTriple>() == 3);
static_assert(IsPacked<FilterSpec>() && StoredWidth<FilterSpec>() == kFilterRecordSize);
static_assert(IsPacked<ParamFileContents>() && StoredWidth<ParamFileContents>() == kParamPaletteOffset);

// ---- Reading and writing ---------------------------------------------------------------------

// Size in bytes of a complete file with these counts:
// 231 + 3 x PaletteCount + 45 x (OutsideFilterCount + InsideFilterCount) + 35 x (ExtraUpper + 1),
// each count of 0 or less contributing nothing.
uint64_t ParamFileSize(int32_t paletteCount, int32_t outsideCount, int32_t insideCount, int32_t extraUpper);

// Reads every byte of a file (missing bytes as zero). Never allocates more entries than the
// bytes present can fill, whatever the counts claim.
ParamFileContents ReadParamFileContents(std::span<const uint8_t> bytes);

// Writes the file back: the exact inverse of ReadParamFileContents. Entries a section lacks are
// written as zeros; FileSize, when set, cuts the result to that length. Throws
// TavrinError(InvalidCall) when a section has more entries than its count allows, when FileSize
// does not lie below the complete size, when FileSize is set together with Trailing bytes, or when
// the result would exceed `maxBytes`.
std::vector<uint8_t> SerializeParamFile(const ParamFileContents& contents,
                                        uint64_t maxBytes = uint64_t{1} << 30);

// Why a parameter file cannot be used; the built-in parameters (BuiltinParamFile()) serve instead.
// The settings dialog names the reason in the user's language, so a value keeps its meaning.
enum class ParamFileFault : uint8_t {
  Missing,             // there is no file at the path
  Unreadable,          // it cannot be opened or read (a folder, no permission, a read error)
  TooShort,            // it ends before its counts (231 bytes), and what it holds cannot serve
  PaletteTooSmall,     // fewer than 2 entries: the colouring's fold divides by PaletteCount - 1
  PaletteTooLarge,     // more than kMaxPaletteCount entries
  BandHeightTooSmall,  // below 1: the band renderer divides by it and never draws
  FilterListTooLong,   // a list count above kMaxFilterListCount
  OutOfMemory,         // it could serve, but its palette and the screen's pictures do not fit in memory
};
// A short English description, for tools and logs.
const char* DescribeParamFileFault(ParamFileFault fault);

// Whether the header and counts at the start of `bytes` (missing bytes read as zero) can serve:
// nothing when they can, else why not.
std::optional<ParamFileFault> CheckParamBytes(std::span<const uint8_t> bytes);

// Bytes of a file the show needs to read: everything but the reserved records, for counts that
// passed CheckParamBytes.
uint64_t ParamBytesNeeded(std::span<const uint8_t> headerAndCounts);

// Takes a parameter file held in memory into `p`: header fields, palette and filter lists (a list
// whose count is 0 or less is empty); it allocates nothing of the screen's size (AllocateForScreen,
// image/render_params.h, does). Missing bytes read as zero; the reserved records are not read.
// When the file cannot serve, nothing in `p` changes and the fault is returned. A palette that
// cannot be had ends it with std::bad_alloc, `p` unchanged.
std::optional<ParamFileFault> ParseParamBytes(RenderParams& p, std::span<const uint8_t> bytes);

}  // namespace tavrin
