#include "image/param_file.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "common/errors.h"

namespace tavrin {

namespace {

// ---- One value in its stored form, following the layout tables -------------------------------

uint64_t LoadLe(const uint8_t* at, size_t width) {
  uint64_t v = 0;
  for (size_t i = width; i-- > 0;) v = (v << 8) | at[i];
  return v;
}

void StoreLe(uint8_t* at, uint64_t v, size_t width) {
  for (size_t i = 0; i < width; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Decodes a value from StoredWidth<T>() bytes at `at`.
template <typename T>
void Decode(const uint8_t* at, T& value) {
  if constexpr (IsByteArray<T>::value) {
    std::copy_n(at, value.size(), value.begin());
  } else if constexpr (LaidOutRecord<T>) {
    ForEachOf(RecordLayout<T>::Fields, [&](const auto& field) { Decode(at + field.Offset, value.*field.Member); });
  } else if constexpr (std::is_same_v<T, double>) {
    value = std::bit_cast<double>(LoadLe(at, 8));
  } else {
    value = static_cast<T>(static_cast<std::make_unsigned_t<T>>(LoadLe(at, sizeof(T))));
  }
}

// Encodes a value into StoredWidth<T>() bytes at `at`.
template <typename T>
void Encode(const T& value, uint8_t* at) {
  if constexpr (IsByteArray<T>::value) {
    std::copy(value.begin(), value.end(), at);
  } else if constexpr (LaidOutRecord<T>) {
    ForEachOf(RecordLayout<T>::Fields, [&](const auto& field) { Encode(value.*field.Member, at + field.Offset); });
  } else if constexpr (std::is_same_v<T, double>) {
    StoreLe(at, std::bit_cast<uint64_t>(value), 8);
  } else {
    StoreLe(at, static_cast<std::make_unsigned_t<T>>(value), sizeof(T));
  }
}

// The value stored at `position`; bytes past the end of `bytes` read as zero.
template <typename T>
T DecodeAt(std::span<const uint8_t> bytes, uint64_t position) {
  constexpr size_t kWidth = StoredWidth<T>();
  std::array<uint8_t, kWidth> stored{};
  if (position < bytes.size()) {
    const size_t present = static_cast<size_t>(std::min<uint64_t>(kWidth, bytes.size() - position));
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(position), present, stored.begin());
  }
  T value{};
  Decode(stored.data(), value);
  return value;
}

// The header and the counts (the sections left empty).
ParamFileContents DecodeFixedPart(std::span<const uint8_t> bytes) { return DecodeAt<ParamFileContents>(bytes, 0); }

// Copies the fields the show takes from a stored record into its in-memory form.
template <typename Record, typename Target>
void CopyToShow(const Record& stored, Target& target) {
  ForEachOf(RecordLayout<Record>::Fields, [&](const auto& field) {
    if constexpr (!std::is_null_pointer_v<std::remove_cvref_t<decltype(field.Show)>>) {
      auto& to = target.*field.Show;
      const auto& from = stored.*field.Member;
      if constexpr (std::is_same_v<std::remove_cvref_t<decltype(to)>, bool>) {
        to = from != 0;  // a flag byte is true when not 0
      } else {
        to = from;
      }
    }
  });
}

// Appends stored values, silently dropping whatever would pass `limit` bytes.
class CappedWriter {
 public:
  CappedWriter(std::vector<uint8_t>& out, uint64_t limit) : out_(out), limit_(limit) {}

  template <typename T>
  void Put(const T& value) {
    std::array<uint8_t, StoredWidth<T>()> stored{};
    Encode(value, stored.data());
    Bytes(stored.data(), stored.size());
  }
  void Bytes(const uint8_t* data, size_t count) {
    for (size_t i = 0; i < count && out_.size() < limit_; ++i) out_.push_back(data[i]);
  }
  void Zeros(uint64_t count) {
    const uint64_t room = limit_ - std::min<uint64_t>(limit_, out_.size());
    out_.resize(out_.size() + static_cast<size_t>(std::min(count, room)), 0);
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

}  // namespace

uint64_t ParamFileSize(int32_t paletteCount, int32_t outsideCount, int32_t insideCount, int32_t extraUpper) {
  return kParamPaletteOffset + StoredWidth<PaletteTriple>() * PaletteEntriesFor(paletteCount) +
         kFilterRecordSize * (FilterRecordsFor(outsideCount) + FilterRecordsFor(insideCount)) +
         kReservedRecordSize * ReservedRecordsFor(extraUpper);
}

ParamFileContents ReadParamFileContents(std::span<const uint8_t> bytes) {
  ParamFileContents c = DecodeFixedPart(bytes);
  // Each section: read the entries the bytes reach, then step over the whole declared section.
  uint64_t position = kParamPaletteOffset;
  ForEachOf(kParamFileSections, [&](const auto& section) {
    using Entry = typename std::remove_cvref_t<decltype(section)>::Entry;
    constexpr size_t kWidth = StoredWidth<Entry>();
    const uint64_t declared = section.EntriesFor(c.*section.Count);
    const uint64_t present = EntriesPresent(declared, kWidth, position, bytes.size());
    std::vector<Entry>& entries = c.*section.Entries;
    entries.reserve(static_cast<size_t>(present));
    for (uint64_t i = 0; i < present; ++i) entries.push_back(DecodeAt<Entry>(bytes, position + i * kWidth));
    position += declared * kWidth;
  });

  if (bytes.size() < position) {
    c.FileSize = bytes.size();
  } else {
    c.Trailing.assign(bytes.begin() + static_cast<std::ptrdiff_t>(position), bytes.end());
  }
  return c;
}

std::vector<uint8_t> SerializeParamFile(const ParamFileContents& c, uint64_t maxBytes) {
  ForEachOf(kParamFileSections, [&](const auto& section) {
    if ((c.*section.Entries).size() > section.EntriesFor(c.*section.Count)) {
      Raise(ErrorKind::InvalidCall, std::string(section.Name) + " holds more entries than its count allows");
    }
  });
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
  w.Put(c);  // the header and the counts
  ForEachOf(kParamFileSections, [&](const auto& section) {
    using Entry = typename std::remove_cvref_t<decltype(section)>::Entry;
    const std::vector<Entry>& entries = c.*section.Entries;
    for (const Entry& e : entries) w.Put(e);
    w.Zeros(StoredWidth<Entry>() * (section.EntriesFor(c.*section.Count) - entries.size()));
  });
  w.Bytes(c.Trailing.data(), c.Trailing.size());
  return out;
}

const char* DescribeParamFileFault(ParamFileFault fault) {
  switch (fault) {
    case ParamFileFault::Missing: return "no such file";
    case ParamFileFault::Unreadable: return "cannot be read";
    case ParamFileFault::TooShort: return "ends before its counts";
    case ParamFileFault::PaletteTooSmall: return "palette has fewer than 2 entries";
    case ParamFileFault::PaletteTooLarge: return "palette has more than 16777216 entries";
    case ParamFileFault::BandHeightTooSmall: return "band height below 1";
    case ParamFileFault::FilterListTooLong: return "a filter list has more than 65536 records";
    case ParamFileFault::OutOfMemory: return "does not fit in memory";
  }
  return "unknown fault";
}

std::optional<ParamFileFault> CheckParamBytes(std::span<const uint8_t> bytes) {
  const ParamFileContents head = DecodeFixedPart(bytes);
  std::optional<ParamFileFault> fault;
  if (head.PaletteCount < 2) {
    fault = ParamFileFault::PaletteTooSmall;
  } else if (head.PaletteCount > kMaxPaletteCount) {
    fault = ParamFileFault::PaletteTooLarge;
  } else if (head.BandHeight < 1) {
    fault = ParamFileFault::BandHeightTooSmall;
  } else if (head.OutsideFilterCount > kMaxFilterListCount || head.InsideFilterCount > kMaxFilterListCount) {
    fault = ParamFileFault::FilterListTooLong;
  }
  // A file cut inside its header or counts reads as zeros there: the cut is the real reason.
  if (fault && bytes.size() < kParamPaletteOffset) fault = ParamFileFault::TooShort;
  return fault;
}

uint64_t ParamBytesNeeded(std::span<const uint8_t> headerAndCounts) {
  const ParamFileContents head = DecodeFixedPart(headerAndCounts);
  return ParamFileSize(head.PaletteCount, head.OutsideFilterCount, head.InsideFilterCount, -1);
}

std::optional<ParamFileFault> ParseParamBytes(RenderParams& p, std::span<const uint8_t> bytes) {
  if (const auto fault = CheckParamBytes(bytes)) return fault;
  const ParamFileContents head = DecodeFixedPart(bytes);

  // The sections follow kParamFileSections; the reserved records at the end are not read. They
  // are built aside first: if memory runs out, `p` stays as it was.
  uint64_t position = kParamPaletteOffset;
  std::vector<PaletteEntry> palette(static_cast<size_t>(head.PaletteCount));
  for (PaletteEntry& e : palette) {
    CopyToShow(DecodeAt<PaletteTriple>(bytes, position), e);
    position += StoredWidth<PaletteTriple>();
  }
  auto readList = [&](int32_t count) {
    std::vector<FilterSpec> list(static_cast<size_t>(FilterRecordsFor(count)));
    for (FilterSpec& f : list) {
      f = DecodeAt<FilterSpec>(bytes, position);
      position += kFilterRecordSize;
    }
    return list;
  };
  std::vector<FilterSpec> outsideFilters = readList(head.OutsideFilterCount);
  std::vector<FilterSpec> insideFilters = readList(head.InsideFilterCount);

  CopyToShow(head, p);  // the header fields marked Copied in RecordLayout<ParamFileContents>
  p.Palette = std::move(palette);
  p.OutsideFilters = std::move(outsideFilters);  // a count of 0 or less: an empty list
  p.InsideFilters = std::move(insideFilters);
  return std::nullopt;
}

}  // namespace tavrin
