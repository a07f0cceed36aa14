#pragma once
// JSON form of a parameter file, for tavrin-params: a small JSON reader and the mapping between
// ParamFileContents and its JSON text.
//
// The mapping is exact: every byte of a file has a place (reserved bytes as hex strings, flag
// bytes and counts as stored, Doubles in shortest round-trip decimal or, when not finite, as
// "0x" and the 16 hex digits of their bits), so FileToJson then JsonToFile gives back the file.
// Palette entries are written "#RRGGBB" (the file stores them blue, green, red).
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "image/param_file.h"

namespace tavrin::params_json {

// A malformed document or a value that does not fit its field; what() is one line.
class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::string text;  // a string's contents, or a number as written
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;
};

// ---- Reading JSON ----------------------------------------------------------------------------

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : s_(text) {}

  JsonValue Document() {
    SkipBlanks();
    JsonValue v = Value(0);
    SkipBlanks();
    if (i_ != s_.size()) Fail("unexpected text after the document");
    return v;
  }

 private:
  static constexpr int kMaxDepth = 64;

  [[noreturn]] void Fail(const std::string& what) const {
    size_t line = 1, column = 1;
    for (size_t k = 0; k < i_ && k < s_.size(); ++k) {
      if (s_[k] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    throw JsonError("JSON line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what);
  }

  void SkipBlanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  bool Take(char c) {
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  void Expect(char c) {
    if (!Take(c)) Fail(std::string("expected '") + c + "'");
  }

  JsonValue Value(int depth) {
    if (depth > kMaxDepth) Fail("nested too deeply");
    if (i_ >= s_.size()) Fail("unexpected end of the document");
    JsonValue v;
    const char c = s_[i_];
    if (c == '{') {
      v.kind = JsonValue::Kind::Object;
      ++i_;
      SkipBlanks();
      if (Take('}')) return v;
      for (;;) {
        SkipBlanks();
        if (i_ >= s_.size() || s_[i_] != '"') Fail("expected a member name");
        std::string name = String();
        for (const auto& m : v.members) {
          if (m.first == name) Fail("member \"" + name + "\" given twice");
        }
        SkipBlanks();
        Expect(':');
        SkipBlanks();
        JsonValue member = Value(depth + 1);
        v.members.emplace_back(std::move(name), std::move(member));
        SkipBlanks();
        if (Take('}')) return v;
        Expect(',');
      }
    }
    if (c == '[') {
      v.kind = JsonValue::Kind::Array;
      ++i_;
      SkipBlanks();
      if (Take(']')) return v;
      for (;;) {
        SkipBlanks();
        v.items.push_back(Value(depth + 1));
        SkipBlanks();
        if (Take(']')) return v;
        Expect(',');
      }
    }
    if (c == '"') {
      v.kind = JsonValue::Kind::String;
      v.text = String();
      return v;
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
      v.kind = JsonValue::Kind::Number;
      v.text = Number();
      return v;
    }
    if (Word("true")) {
      v.kind = JsonValue::Kind::Bool;
      v.boolean = true;
      return v;
    }
    if (Word("false")) {
      v.kind = JsonValue::Kind::Bool;
      return v;
    }
    if (Word("null")) return v;
    Fail("unexpected character");
  }

  bool Word(std::string_view w) {
    if (s_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  std::string Number() {
    const size_t start = i_;
    Take('-');
    if (Take('0')) {
    } else if (i_ < s_.size() && IsDigit(s_[i_])) {
      while (i_ < s_.size() && IsDigit(s_[i_])) ++i_;
    } else {
      Fail("malformed number");
    }
    if (Take('.')) {
      if (i_ >= s_.size() || !IsDigit(s_[i_])) Fail("malformed number");
      while (i_ < s_.size() && IsDigit(s_[i_])) ++i_;
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (!Take('+')) Take('-');
      if (i_ >= s_.size() || !IsDigit(s_[i_])) Fail("malformed number");
      while (i_ < s_.size() && IsDigit(s_[i_])) ++i_;
    }
    return std::string(s_.substr(start, i_ - start));
  }

  unsigned Hex4() {
    if (i_ + 4 > s_.size()) Fail("short \\u escape");
    unsigned v = 0;
    for (int k = 0; k < 4; ++k) {
      const char h = s_[i_++];
      v <<= 4;
      if (h >= '0' && h <= '9') v |= static_cast<unsigned>(h - '0');
      else if (h >= 'a' && h <= 'f') v |= static_cast<unsigned>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') v |= static_cast<unsigned>(h - 'A' + 10);
      else Fail("bad \\u escape");
    }
    return v;
  }

  static void AppendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  std::string String() {
    Expect('"');
    std::string out;
    for (;;) {
      if (i_ >= s_.size()) Fail("unterminated string");
      const char c = s_[i_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) Fail("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= s_.size()) Fail("unterminated string");
      const char e = s_[i_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp = Hex4();
          if (cp >= 0xD800 && cp < 0xDC00) {
            if (!Word("\\u")) Fail("lone surrogate");
            const unsigned low = Hex4();
            if (low < 0xDC00 || low >= 0xE000) Fail("lone surrogate");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp < 0xE000) {
            Fail("lone surrogate");
          }
          AppendUtf8(out, cp);
          break;
        }
        default: Fail("bad escape");
      }
    }
  }

  std::string_view s_;
  size_t i_ = 0;
};

inline JsonValue ParseJson(std::string_view text) { return JsonReader(text).Document(); }

// ---- Writing ---------------------------------------------------------------------------------

inline std::string Hex(const uint8_t* data, size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  s.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    s += kDigits[data[i] >> 4];
    s += kDigits[data[i] & 15];
  }
  return s;
}

inline std::string Quoted(const std::string& s) {
  std::string q;
  q.reserve(s.size() + 2);
  q += '"';
  q += s;
  q += '"';
  return q;
}

inline std::string DoubleText(double v) {
  if (std::isfinite(v)) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);  // shortest text that reads back exactly
    return std::string(buf, r.ptr);
  }
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  uint8_t be[8];
  for (int k = 0; k < 8; ++k) be[k] = static_cast<uint8_t>(bits >> (56 - 8 * k));
  return Quoted("0x" + Hex(be, 8));
}

inline std::string Colour(const PaletteTriple& t) {
  const uint8_t rgb[3] = {t.Red, t.Green, t.Blue};
  return Quoted("#" + Hex(rgb, 3));
}

inline std::string FilterText(const FilterSpec& f) {
  return "{\"FilterId\": " + std::to_string(f.FilterId) + ", \"Enabled\": " + std::to_string(f.Enabled) +
         ", \"P1\": " + DoubleText(f.P1) + ", \"P2\": " + DoubleText(f.P2) + ", \"P3\": " + DoubleText(f.P3) +
         ", \"P4\": " + DoubleText(f.P4) + ", \"P5\": " + DoubleText(f.P5) +
         ", \"ParamCount\": " + std::to_string(f.ParamCount) + "}";
}

// Writes `items` as a JSON array, `perLine` to a line.
inline void AppendArray(std::string& out, const std::vector<std::string>& items, size_t perLine) {
  if (items.empty()) {
    out += "[]";
    return;
  }
  out += "[";
  for (size_t k = 0; k < items.size(); ++k) {
    out += (k % perLine == 0) ? "\n    " : " ";
    out += items[k];
    if (k + 1 < items.size()) out += ",";
  }
  out += "\n  ]";
}

inline std::string FileToJson(const ParamFileContents& c) {
  std::vector<std::pair<std::string, std::string>> m;
  auto hex = [](const auto& a) { return Quoted(Hex(a.data(), a.size())); };
  m.emplace_back("Reserved0", hex(c.Reserved0));
  m.emplace_back("Reserved4", hex(c.Reserved4));
  m.emplace_back("FormulaId", std::to_string(c.FormulaId));
  m.emplace_back("Reserved9", hex(c.Reserved9));
  m.emplace_back("Reserved10", hex(c.Reserved10));
  m.emplace_back("Reserved18", hex(c.Reserved18));
  m.emplace_back("XMin", DoubleText(c.XMin));
  m.emplace_back("YMin", DoubleText(c.YMin));
  m.emplace_back("XMax", DoubleText(c.XMax));
  m.emplace_back("YMax", DoubleText(c.YMax));
  m.emplace_back("Bailout", DoubleText(c.Bailout));
  m.emplace_back("MaxIter", DoubleText(c.MaxIter));
  m.emplace_back("InterpolatePalette", std::to_string(c.InterpolatePalette));
  m.emplace_back("P1Re", DoubleText(c.P1Re));
  m.emplace_back("P1Im", DoubleText(c.P1Im));
  m.emplace_back("P2Re", DoubleText(c.P2Re));
  m.emplace_back("P2Im", DoubleText(c.P2Im));
  m.emplace_back("SpareParam", DoubleText(c.SpareParam));
  m.emplace_back("BandHeight", std::to_string(c.BandHeight));
  m.emplace_back("Reserved115", hex(c.Reserved115));
  m.emplace_back("OutsideFilter", FilterText(c.OutsideFilter));
  m.emplace_back("InsideFilter", FilterText(c.InsideFilter));
  m.emplace_back("CycleFromMinimum", std::to_string(c.CycleFromMinimum));
  m.emplace_back("Reserved210", hex(c.Reserved210));
  m.emplace_back("Reserved211", hex(c.Reserved211));
  m.emplace_back("PaletteCount", std::to_string(c.PaletteCount));
  m.emplace_back("OutsideFilterCount", std::to_string(c.OutsideFilterCount));
  m.emplace_back("InsideFilterCount", std::to_string(c.InsideFilterCount));
  m.emplace_back("ExtraUpper", std::to_string(c.ExtraUpper));

  std::vector<std::string> items;
  std::string arr;
  for (const PaletteTriple& t : c.Palette) items.push_back(Colour(t));
  AppendArray(arr, items, 8);
  m.emplace_back("Palette", arr);
  for (const auto* list : {&c.OutsideFilters, &c.InsideFilters}) {
    items.clear();
    arr.clear();
    for (const FilterSpec& f : *list) items.push_back(FilterText(f));
    AppendArray(arr, items, 1);
    m.emplace_back(list == &c.OutsideFilters ? "OutsideFilters" : "InsideFilters", arr);
  }
  items.clear();
  arr.clear();
  for (const ReservedRecord& r : c.ReservedRecords) items.push_back(hex(r));
  AppendArray(arr, items, 1);
  m.emplace_back("ReservedRecords", arr);
  if (c.FileSize) m.emplace_back("FileSize", std::to_string(*c.FileSize));
  if (!c.Trailing.empty()) m.emplace_back("Trailing", Quoted(Hex(c.Trailing.data(), c.Trailing.size())));

  std::string out = "{\n";
  for (size_t k = 0; k < m.size(); ++k) {
    out += "  \"" + m[k].first + "\": " + m[k].second;
    out += k + 1 < m.size() ? ",\n" : "\n";
  }
  out += "}\n";
  return out;
}

// ---- JSON to a file --------------------------------------------------------------------------

namespace detail {

[[noreturn]] inline void FieldFail(const std::string& field, const std::string& what) {
  throw JsonError((field.empty() ? std::string("the document") : "field \"" + field + "\"") + ": " + what);
}

inline int HexDigit(char h) {
  if (h >= '0' && h <= '9') return h - '0';
  if (h >= 'a' && h <= 'f') return h - 'a' + 10;
  if (h >= 'A' && h <= 'F') return h - 'A' + 10;
  return -1;
}

// Hex text of exactly `count` bytes (any count when `count` is SIZE_MAX).
inline std::vector<uint8_t> HexBytes(const JsonValue& v, const std::string& field, size_t count) {
  if (v.kind != JsonValue::Kind::String) FieldFail(field, "expected a string of hex digits");
  const std::string& t = v.text;
  if (t.size() % 2 != 0 || (count != SIZE_MAX && t.size() != 2 * count)) {
    FieldFail(field, count == SIZE_MAX ? "expected an even number of hex digits"
                                       : "expected " + std::to_string(2 * count) + " hex digits");
  }
  std::vector<uint8_t> out(t.size() / 2);
  for (size_t k = 0; k < out.size(); ++k) {
    const int hi = HexDigit(t[2 * k]), lo = HexDigit(t[2 * k + 1]);
    if (hi < 0 || lo < 0) FieldFail(field, "expected hex digits");
    out[k] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return out;
}

template <size_t N>
std::array<uint8_t, N> HexArray(const JsonValue& v, const std::string& field) {
  const std::vector<uint8_t> b = HexBytes(v, field, N);
  std::array<uint8_t, N> a{};
  std::memcpy(a.data(), b.data(), N);
  return a;
}

inline int64_t Integer(const JsonValue& v, const std::string& field, int64_t lo, int64_t hi) {
  const std::string range = "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
  if (v.kind != JsonValue::Kind::Number || v.text.find_first_of(".eE") != std::string::npos) FieldFail(field, range);
  int64_t n = 0;
  const auto r = std::from_chars(v.text.data(), v.text.data() + v.text.size(), n);
  if (r.ec != std::errc() || r.ptr != v.text.data() + v.text.size() || n < lo || n > hi) FieldFail(field, range);
  return n;
}

inline double Double(const JsonValue& v, const std::string& field) {
  if (v.kind == JsonValue::Kind::String) {
    const std::string& t = v.text;
    if (t.size() != 18 || t[0] != '0' || (t[1] != 'x' && t[1] != 'X')) {
      FieldFail(field, "expected a number, or \"0x\" and 16 hex digits of its bits");
    }
    uint64_t bits = 0;
    for (size_t k = 2; k < t.size(); ++k) {
      const int d = HexDigit(t[k]);
      if (d < 0) FieldFail(field, "expected a number, or \"0x\" and 16 hex digits of its bits");
      bits = (bits << 4) | static_cast<uint64_t>(d);
    }
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  if (v.kind != JsonValue::Kind::Number) FieldFail(field, "expected a number");
  double d = 0;
  const auto r = std::from_chars(v.text.data(), v.text.data() + v.text.size(), d);
  if (r.ec != std::errc() || r.ptr != v.text.data() + v.text.size()) {
    FieldFail(field, "number out of the range of a Double");
  }
  return d;
}

// Looks up the members of an object, each at most once, and complains about any left over.
class Members {
 public:
  Members(const JsonValue& v, std::string where) : where_(std::move(where)) {
    if (v.kind != JsonValue::Kind::Object) FieldFail(where_, "expected an object");
    for (const auto& m : v.members) members_.push_back({&m.first, &m.second, false});
  }
  const JsonValue* Find(const std::string& name) {
    for (Entry& e : members_) {
      if (*e.name == name) {
        e.used = true;
        return e.value;
      }
    }
    return nullptr;
  }
  const JsonValue& Get(const std::string& name) {
    const JsonValue* v = Find(name);
    if (!v) FieldFail(Name(name), "missing");
    return *v;
  }
  std::string Name(const std::string& name) const { return where_.empty() ? name : where_ + "." + name; }
  void Finish() const {
    for (const Entry& e : members_) {
      if (!e.used) FieldFail(Name(*e.name), "unknown field");
    }
  }

 private:
  struct Entry {
    const std::string* name;
    const JsonValue* value;
    bool used;
  };
  std::string where_;
  std::vector<Entry> members_;
};

inline FilterSpec Filter(const JsonValue& v, const std::string& where) {
  Members m(v, where);
  FilterSpec f;
  f.FilterId = static_cast<int16_t>(Integer(m.Get("FilterId"), m.Name("FilterId"), -32768, 32767));
  f.Enabled = static_cast<int16_t>(Integer(m.Get("Enabled"), m.Name("Enabled"), -32768, 32767));
  f.P1 = Double(m.Get("P1"), m.Name("P1"));
  f.P2 = Double(m.Get("P2"), m.Name("P2"));
  f.P3 = Double(m.Get("P3"), m.Name("P3"));
  f.P4 = Double(m.Get("P4"), m.Name("P4"));
  f.P5 = Double(m.Get("P5"), m.Name("P5"));
  f.ParamCount = static_cast<uint8_t>(Integer(m.Get("ParamCount"), m.Name("ParamCount"), 0, 255));
  m.Finish();
  return f;
}

inline const std::vector<JsonValue>& Array(const JsonValue& v, const std::string& field) {
  if (v.kind != JsonValue::Kind::Array) FieldFail(field, "expected an array");
  return v.items;
}

inline PaletteTriple ColourValue(const JsonValue& v, const std::string& field) {
  if (v.kind != JsonValue::Kind::String || v.text.size() != 7 || v.text[0] != '#') {
    FieldFail(field, "expected a colour \"#RRGGBB\"");
  }
  JsonValue digits;
  digits.kind = JsonValue::Kind::String;
  digits.text = v.text.substr(1);
  const std::vector<uint8_t> rgb = HexBytes(digits, field, 3);
  return PaletteTriple{rgb[2], rgb[1], rgb[0]};
}

}  // namespace detail

// Builds the file contents from a JSON document as FileToJson writes it. A top-level "comment"
// (any value) is allowed and ignored. Unknown or missing fields, values out of range and section
// sizes that disagree with the counts are errors (JsonError naming the field). Without
// "FileSize", every section must hold exactly as many entries as its count says.
inline ParamFileContents JsonToFile(const JsonValue& doc) {
  using namespace detail;
  Members m(doc, "");
  m.Find("comment");
  ParamFileContents c;
  auto u8 = [&](const char* name) { return static_cast<uint8_t>(Integer(m.Get(name), name, 0, 255)); };
  auto i32 = [&](const char* name) {
    return static_cast<int32_t>(Integer(m.Get(name), name, INT32_MIN, INT32_MAX));
  };
  auto dbl = [&](const char* name) { return Double(m.Get(name), name); };
  c.Reserved0 = HexArray<4>(m.Get("Reserved0"), "Reserved0");
  c.Reserved4 = HexArray<4>(m.Get("Reserved4"), "Reserved4");
  c.FormulaId = u8("FormulaId");
  c.Reserved9 = HexArray<1>(m.Get("Reserved9"), "Reserved9");
  c.Reserved10 = HexArray<8>(m.Get("Reserved10"), "Reserved10");
  c.Reserved18 = HexArray<4>(m.Get("Reserved18"), "Reserved18");
  c.XMin = dbl("XMin");
  c.YMin = dbl("YMin");
  c.XMax = dbl("XMax");
  c.YMax = dbl("YMax");
  c.Bailout = dbl("Bailout");
  c.MaxIter = dbl("MaxIter");
  c.InterpolatePalette = u8("InterpolatePalette");
  c.P1Re = dbl("P1Re");
  c.P1Im = dbl("P1Im");
  c.P2Re = dbl("P2Re");
  c.P2Im = dbl("P2Im");
  c.SpareParam = dbl("SpareParam");
  c.BandHeight = i32("BandHeight");
  c.Reserved115 = HexArray<4>(m.Get("Reserved115"), "Reserved115");
  c.OutsideFilter = Filter(m.Get("OutsideFilter"), "OutsideFilter");
  c.InsideFilter = Filter(m.Get("InsideFilter"), "InsideFilter");
  c.CycleFromMinimum = u8("CycleFromMinimum");
  c.Reserved210 = HexArray<1>(m.Get("Reserved210"), "Reserved210");
  c.Reserved211 = HexArray<4>(m.Get("Reserved211"), "Reserved211");
  c.PaletteCount = i32("PaletteCount");
  c.OutsideFilterCount = i32("OutsideFilterCount");
  c.InsideFilterCount = i32("InsideFilterCount");
  c.ExtraUpper = i32("ExtraUpper");
  if (const JsonValue* v = m.Find("FileSize")) {
    c.FileSize = static_cast<uint64_t>(Integer(*v, "FileSize", 0, INT64_MAX));
  }
  if (const JsonValue* v = m.Find("Trailing")) c.Trailing = HexBytes(*v, "Trailing", SIZE_MAX);

  auto sized = [&](const char* name, uint64_t expected) -> const std::vector<JsonValue>& {
    const std::vector<JsonValue>& items = Array(m.Get(name), name);
    if (c.FileSize ? items.size() > expected : items.size() != expected) {
      FieldFail(name, "holds " + std::to_string(items.size()) + " entries where its count says " +
                          std::to_string(expected));
    }
    return items;
  };
  const auto& palette = sized("Palette", PaletteEntriesFor(c.PaletteCount));
  for (size_t k = 0; k < palette.size(); ++k) {
    c.Palette.push_back(ColourValue(palette[k], "Palette[" + std::to_string(k) + "]"));
  }
  const auto& outside = sized("OutsideFilters", FilterRecordsFor(c.OutsideFilterCount));
  for (size_t k = 0; k < outside.size(); ++k) {
    c.OutsideFilters.push_back(Filter(outside[k], "OutsideFilters[" + std::to_string(k) + "]"));
  }
  const auto& inside = sized("InsideFilters", FilterRecordsFor(c.InsideFilterCount));
  for (size_t k = 0; k < inside.size(); ++k) {
    c.InsideFilters.push_back(Filter(inside[k], "InsideFilters[" + std::to_string(k) + "]"));
  }
  const auto& reserved = sized("ReservedRecords", ReservedRecordsFor(c.ExtraUpper));
  for (size_t k = 0; k < reserved.size(); ++k) {
    c.ReservedRecords.push_back(HexArray<kReservedRecordSize>(reserved[k], "ReservedRecords[" + std::to_string(k) + "]"));
  }
  m.Finish();
  return c;
}

}  // namespace tavrin::params_json
