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
// - ParseParamBytes / LoadParamFile: what the show takes from a file into RenderParams.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/render_params.h"

namespace tavrin {

inline constexpr size_t kParamHeaderSize = 215;
inline constexpr size_t kParamCountsSize = 16;
inline constexpr size_t kParamPaletteOffset = kParamHeaderSize + kParamCountsSize;  // 231
inline constexpr size_t kFilterRecordSize = 45;
inline constexpr size_t kReservedRecordSize = 35;

// Header offsets of the fields the show reads.
inline constexpr size_t kOffsetFormulaId = 8;
inline constexpr size_t kOffsetXMin = 22;
inline constexpr size_t kOffsetInterpolatePalette = 70;
inline constexpr size_t kOffsetP1Re = 71;
inline constexpr size_t kOffsetBandHeight = 111;
inline constexpr size_t kOffsetOutsideFilter = 119;
inline constexpr size_t kOffsetInsideFilter = 164;
inline constexpr size_t kOffsetCycleFromMinimum = 209;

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

// Number of entries a section holds for a stored count (negative counts hold none).
uint64_t PaletteEntriesFor(int32_t paletteCount);
uint64_t FilterRecordsFor(int32_t filterCount);
uint64_t ReservedRecordsFor(int32_t extraUpper);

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

// Why a file cannot serve the show.
enum class ParamFileFault {
  None,
  PaletteTooSmall,     // fewer than 2 entries: the colouring's fold divides by PaletteCount - 1
  PaletteTooLarge,     // more than kMaxPaletteCount entries
  BandHeightTooSmall,  // below 1: the band renderer divides by it and never draws
  FilterListTooLong,   // a list count above kMaxFilterListCount
};
const char* DescribeParamFileFault(ParamFileFault fault);

// Whether the header and counts at the start of `bytes` (missing bytes read as zero) can serve.
ParamFileFault CheckParamFile(std::span<const uint8_t> bytes);

// Bytes of a file the show needs to read: everything but the reserved records, for counts that
// passed CheckParamFile.
uint64_t ParamBytesNeeded(std::span<const uint8_t> headerAndCounts);

// Takes a parameter file held in memory into `p`, as the show loads it: header fields, counts,
// palette and filter lists; then allocates the grid and the two images for a screen of
// `screenWidth` x `screenHeight` pixels. Missing bytes read as zero; the reserved records are not
// read. When the file cannot serve (see ParamFileFault), nothing in `p` changes and the fault is
// returned. Negative screen sizes count as 0.
//
// - A filter list whose count is 0 or less is empty.
// - The grid keeps full records for min(BandHeight, screenHeight) lines, and BandDib is that many
//   lines high: a band never shows more lines than the screen has, so a larger BandHeight draws as
//   one band over the whole screen without allocating lines nobody sees.
ParamFileFault ParseParamBytes(RenderParams& p, std::span<const uint8_t> bytes, int32_t screenWidth,
                               int32_t screenHeight);

struct ParamLoadResult {
  bool UsedBuiltinDefault = false;  // the file could not serve; the built-in parameters were loaded
  ParamFileFault Fault = ParamFileFault::None;  // why, when the file was read but cannot serve
  bool Unreadable = false;          // the file could neither be opened nor created
  bool Created = false;             // the file was missing and has been created empty
};

// Loads the parameter file at `path` into `p` and allocates the grid and images for the screen.
// A missing file is created empty (and, reading as zeros, cannot serve); an existing file is only
// read, never changed. When the file cannot serve or cannot be read, the built-in parameters
// (BuiltinParamFile(), the same bytes as the shipped Tavrin.fs1) are loaded instead.
//
// Defined apart from the format code so that tools which only convert files need not link the
// built-in bytes (library tavrin_builtin_params).
ParamLoadResult LoadParamFile(RenderParams& p, const std::string& path, int32_t screenWidth,
                              int32_t screenHeight);

}  // namespace tavrin
