/*
 * Converts parameter files between their in-memory contents, a JSON document and JSON text.
 * Reading runs from ParseJson through JsonToFile to SerializeParamFile; writing runs from
 * FileToDocument to LayOut. Both directions walk the same layout tables, with ToJson and FromJson
 * choosing a form by the stored type, so a change to one of these two needs its counterpart in the
 * other. Reading is strict: repeated, missing and unknown members are errors that name a position
 * or a field.
 */
#include "tools/params_json.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <new>
#include <set>
#include <type_traits>
#include <utility>

#include "common/errors.h"

namespace tavrin::params_json {

namespace {

// ---- Parsing ---------------------------------------------------------------------------------

constexpr int kMaxDepth = 64;

// Walks the text for the parser and leaves, in `*reached`, how far it has read: the parser itself
// only reports a position with its syntax errors.
struct TrackingIterator {
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  const char* at = nullptr;
  // Shared by every copy of the iterator, so progress made on the parser's own copy is visible to
  // ParseJson. It must point to a live variable before the first increment.
  const char** reached = nullptr;

  reference operator*() const { return *at; }
  TrackingIterator& operator++() {
    *reached = ++at;
    return *this;
  }
  TrackingIterator operator++(int) {
    TrackingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const TrackingIterator& other) const { return at == other.at; }
};

[[noreturn]] void FailAt(std::string_view text, size_t index, std::string_view what) {
  const std::string_view before = text.substr(0, std::min(index, text.size()));
  const size_t line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
  const size_t lastBreak = before.rfind('\n');
  const size_t column = lastBreak == std::string_view::npos ? before.size() + 1 : before.size() - lastBreak;
  // The parser's explanations quote what it read last, which can be a whole line of text.
  constexpr size_t kLongest = 160;
  std::string explanation(what.substr(0, kLongest));
  if (what.size() > kLongest) explanation += "...";
  throw JsonError("JSON line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + explanation);
}

// nlohmann's message without its "[json.exception.x.n] " tag and its own "at line L, column C: ".
std::string_view Explanation(std::string_view what) {
  if (!what.empty() && what.front() == '[') {
    const size_t tagEnd = what.find("] ");
    if (tagEnd != std::string_view::npos) what.remove_prefix(tagEnd + 2);
  }
  const size_t column = what.find("column ");
  if (what.starts_with("parse error") && column != std::string_view::npos) {
    const size_t colon = what.find(": ", column);
    if (colon != std::string_view::npos) what.remove_prefix(colon + 2);
  }
  return what;
}

}  // namespace

// Parses the text strictly and throws through FailAt with a position. The callback does the checks
// the parser leaves out, while the text is being read, and returns true so that each value is
// kept.
Json ParseJson(std::string_view text) {
  const char* reached = text.data();
  // The number of bytes read so far, so the character read last is at offset() - 1.
  auto offset = [&] { return static_cast<size_t>(reached - text.data()); };
  std::vector<std::set<std::string>> openObjects;  // member names seen, one set per open object
  const Json::parser_callback_t watch = [&](int depth, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start:
        // The outermost container has depth 0, so depth 64 still passes and 65 fails. The bracket
        // itself was read last, hence the - 1.
        if (depth > kMaxDepth) FailAt(text, offset() - 1, "nested too deeply");
        if (event == Json::parse_event_t::object_start) openObjects.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        // Names are unique within one object only: in [{"a":1},{"a":2}] the first set is gone
        // before the second object starts.
        openObjects.pop_back();
        break;
      case Json::parse_event_t::key:
        // The parser has read up to the name's closing quote.
        if (!openObjects.back().insert(parsed.get<std::string>()).second) {
          // Without this the later value would silently replace the earlier one.
          FailAt(text, offset(), "member " + parsed.dump() + " given twice");
        }
        break;
      case Json::parse_event_t::value:
        // Only a text starting with '-' gives a signed integer: this was "-0".
        if (parsed.is_number_integer() && !parsed.is_number_unsigned() && parsed.get<int64_t>() == 0) parsed = -0.0;
        break;
      default:
        break;
    }
    return true;
  };
  try {
    return Json::parse(TrackingIterator{text.data(), &reached},
                       TrackingIterator{text.data() + text.size(), &reached}, watch);
  } catch (const Json::parse_error& e) {
    // The parser counts bytes from 1, with 0 for no position, while FailAt takes an index from 0.
    FailAt(text, e.byte == 0 ? 0 : e.byte - 1, Explanation(e.what()));
  } catch (const Json::exception& e) {
    // A number beyond the range of a Double: the parser has read one character past it.
    size_t at = offset() == 0 ? 0 : offset() - 1;
    // In "1e999]" the parser has read the bracket, so step back from it to the last 9. If the
    // number ends the text, the last character read is already a digit and stays.
    if (at > 0 && !std::isdigit(static_cast<unsigned char>(text[at]))) --at;
    FailAt(text, at, Explanation(e.what()));
  }
}

namespace {

// ---- Values: one overload set per stored type, following the layout tables -------------------

[[noreturn]] void FieldFail(const std::string& field, const std::string& what) {
  // The name as JSON writes it: a key may hold a line break, and an error is one line.
  const std::string quoted = Json(field).dump(-1, ' ', false, Json::error_handler_t::replace);
  // An empty field name stands for the root, which is how JsonToFile starts its lookup.
  throw JsonError((field.empty() ? std::string("the document") : "field " + quoted) + ": " + what);
}

// Writes the high half of each byte first, in lower case: 0x1F gives "1f".
std::string Hex(const uint8_t* data, size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  s.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    s += kDigits[data[i] >> 4];
    s += kDigits[data[i] & 15];
  }
  return s;
}

int HexDigit(char h) {
  if (h >= '0' && h <= '9') return h - '0';
  if (h >= 'a' && h <= 'f') return h - 'a' + 10;
  if (h >= 'A' && h <= 'F') return h - 'A' + 10;
  return -1;
}

// Hex text of exactly `count` bytes (any even number of digits when `count` is SIZE_MAX).
std::vector<uint8_t> HexBytes(std::string_view t, const std::string& field, size_t count) {
  // SIZE_MAX is tested before 2 * count, which would wrap around for it. Empty text is accepted
  // there and gives no bytes.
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

// The reference points into `v`, which must outlive its use.
const std::string& StringOf(const Json& v, const std::string& field, const char* expected) {
  if (!v.is_string()) FieldFail(field, expected);
  return v.get_ref<const std::string&>();
}

// The first branch that fits the type decides its form, and FromJson tests the types in the same
// order. Records call back into this function for their fields, so they may nest.
template <typename T>
Json ToJson(const T& value) {
  if constexpr (std::is_same_v<T, PaletteTriple>) {
    const uint8_t rgb[3] = {value.Red, value.Green, value.Blue};
    std::string colour = "#";  // (appended, not added: GCC 12 warns falsely about "#" + string)
    return colour.append(Hex(rgb, 3));
  } else if constexpr (IsByteArray<T>::value) {
    return Hex(value.data(), value.size());
  } else if constexpr (LaidOutRecord<T>) {
    Json object = Json::object();
    ForEachOf(RecordLayout<T>::Fields, [&](const auto& field) { object[field.Name] = ToJson(value.*field.Member); });
    return object;
  } else if constexpr (std::is_same_v<T, double>) {
    if (std::isfinite(value)) return value;
    // JSON has no way to write infinities or NaNs, so their exact bits go out as a string, highest
    // byte first. Positive infinity becomes "0x7ff0000000000000", and a NaN keeps its payload.
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    uint8_t bigEndian[8];
    for (int k = 0; k < 8; ++k) bigEndian[k] = static_cast<uint8_t>(bits >> (56 - 8 * k));
    std::string text = "0x";
    return text.append(Hex(bigEndian, 8));
  } else {
    return value;
  }
}

template <typename T>
void FromJson(const Json& v, const std::string& field, T& out);

// Accepts a whole number from `lo` to `hi` and fails otherwise; 1.0 is refused too, since the
// parser makes it a Double. Callers must pass lo <= 0 and hi >= 0.
int64_t Whole(const Json& v, const std::string& field, int64_t lo, int64_t hi) {
  const std::string range = "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
  // The parser stores numbers without a minus sign as unsigned. They are compared with `hi` before
  // the cast, as one above the int64_t range would turn negative; `lo` needs no test because it is
  // not above 0.
  if (v.is_number_unsigned()) {
    const uint64_t n = v.get<uint64_t>();
    if (n > static_cast<uint64_t>(hi)) FieldFail(field, range);
    return static_cast<int64_t>(n);
  }
  if (v.is_number_integer()) {
    const int64_t n = v.get<int64_t>();
    if (n < lo || n > hi) FieldFail(field, range);
    return n;
  }
  if (v.is_number_float() && v.get<double>() == 0 && std::signbit(v.get<double>()) && lo <= 0) {
    return 0;  // "-0", which ParseJson keeps as the Double -0
  }
  FieldFail(field, range);
}

// Looks up the members of an object, each at most once, and complains about any left over.
class Members {
 public:
  // Keeps a reference to `v`, so the value must outlive this object. `where` is the path used in
  // error messages, empty for the root.
  Members(const Json& v, std::string where) : object_(v), where_(std::move(where)) {
    if (!v.is_object()) FieldFail(where_, "expected an object");
  }
  // Returns null for an absent member, which suits optional ones. A member that is found counts as
  // known to Finish, even if the caller ignores its value.
  const Json* Find(const std::string& name) {
    const auto it = object_.find(name);
    if (it == object_.end()) return nullptr;
    used_.insert(name);
    return &*it;
  }
  const Json& Get(const std::string& name) {
    const Json* v = Find(name);
    if (!v) FieldFail(Name(name), "missing");
    return *v;
  }
  // Inside "Items[3]" the member "X" is reported as "Items[3].X"; at the root it is just "X".
  std::string Name(const std::string& name) const { return where_.empty() ? name : where_ + "." + name; }
  // Call this after the last lookup, since a member not yet asked for counts as unknown.
  void Finish() const {
    for (const auto& [name, value] : object_.items()) {
      if (!used_.contains(name)) FieldFail(Name(name), "unknown field");
    }
  }

 private:
  const Json& object_;
  std::string where_;
  std::set<std::string> used_;
};

// The fields of a laid-out record, each from the member of its name.
template <typename T>
void FieldsFromJson(Members& members, T& out) {
  // Every field in the table is required, because Get throws for a missing one. Finish is left to
  // the caller, which may have further members to look up.
  ForEachOf(RecordLayout<T>::Fields, [&](const auto& field) {
    FromJson(members.Get(field.Name), members.Name(field.Name), out.*field.Member);
  });
}

template <typename T>
void FromJson(const Json& v, const std::string& field, T& out) {
  if constexpr (std::is_same_v<T, PaletteTriple>) {
    const std::string& t = StringOf(v, field, "expected a colour \"#RRGGBB\"");
    if (t.size() != 7 || t[0] != '#') FieldFail(field, "expected a colour \"#RRGGBB\"");
    const std::vector<uint8_t> rgb = HexBytes(std::string_view(t).substr(1), field, 3);
    // The initializer takes the bytes in the reverse of the text's order: "#102030" gives {0x30,
    // 0x20, 0x10}.
    out = PaletteTriple{rgb[2], rgb[1], rgb[0]};
  } else if constexpr (IsByteArray<T>::value) {
    // The length is checked against the array's size first, so the copy below fills `out` exactly.
    const std::vector<uint8_t> b =
        HexBytes(StringOf(v, field, "expected a string of hex digits"), field, std::tuple_size_v<T>);
    std::copy(b.begin(), b.end(), out.begin());
  } else if constexpr (LaidOutRecord<T>) {
    Members members(v, field);
    FieldsFromJson(members, out);
    members.Finish();
  } else if constexpr (std::is_same_v<T, double>) {
    // The counterpart of what ToJson writes for values that are not finite. Bits of finite numbers
    // are accepted as well: "0x3FF0000000000000" reads as 1.
    if (v.is_string()) {
      const std::string& t = v.get_ref<const std::string&>();
      const char* form = "expected a number, or \"0x\" and 16 hex digits of its bits";
      if (t.size() != 18 || t[0] != '0' || (t[1] != 'x' && t[1] != 'X')) FieldFail(field, form);
      uint64_t bits = 0;
      for (size_t k = 2; k < t.size(); ++k) {
        const int d = HexDigit(t[k]);
        if (d < 0) FieldFail(field, form);
        bits = (bits << 4) | static_cast<uint64_t>(d);
      }
      out = std::bit_cast<double>(bits);
    } else if (v.is_number()) {
      out = v.get<double>();
    } else {
      FieldFail(field, "expected a number");
    }
  } else {
    // The limits of T pass through int64_t, so T must be a type whose whole range fits there.
    out = static_cast<T>(Whole(v, field, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
  }
}

// ---- Layout ----------------------------------------------------------------------------------

std::string DoubleText(double v) {
  // The longest such text has 24 characters, so the buffer is large enough and the result needs no
  // error check. 1.0 comes out as "1" and -0.0 as "-0"; FromJson turns the first back into a
  // Double, and ParseJson keeps the sign of the second.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);  // shortest text that reads back exactly
  return std::string(buf, r.ptr);
}

// A value on one line: ", " between items, ": " after names, numbers as they read back.
std::string Inline(const Json& v) {
  constexpr bool kAsciiOnly = true;
  switch (v.type()) {
    case Json::value_t::number_float: return DoubleText(v.get<double>());
    case Json::value_t::object: {
      std::string out = "{";
      for (const auto& [name, value] : v.items()) {
        // Anything beyond the opening brace means a member is already there, so a separator is
        // due.
        if (out.size() > 1) out += ", ";
        out += Json(name).dump(-1, ' ', kAsciiOnly) + ": " + Inline(value);
      }
      return out + "}";
    }
    case Json::value_t::array: {
      std::string out = "[";
      for (const Json& item : v) {
        if (out.size() > 1) out += ", ";
        out += Inline(item);
      }
      return out + "]";
    }
    default: return v.dump(-1, ' ', kAsciiOnly);
  }
}

// A top-level array: `perLine` items to a line, indented under its member.
std::string Lines(const Json& items, size_t perLine) {
  if (items.empty()) return "[]";
  std::string out = "[";
  for (size_t k = 0; k < items.size(); ++k) {
    // With 8 items to a line, items 0 and 8 start new lines and the others follow after a space.
    // The comma is added after each item but the last, so it ends the line before the break.
    out += (k % perLine == 0) ? "\n    " : " ";
    out += Inline(items[k]);
    if (k + 1 < items.size()) out += ",";
  }
  return out + "\n  ]";
}

constexpr size_t kColoursPerLine = 8;

}  // namespace

Json FileToDocument(const ParamFileContents& c) {
  Json doc = Json::object();
  ForEachOf(RecordLayout<ParamFileContents>::Fields,
            [&](const auto& field) { doc[field.Name] = ToJson(c.*field.Member); });
  ForEachOf(kParamFileSections, [&](const auto& section) {
    Json items = Json::array();
    for (const auto& entry : c.*section.Entries) items.push_back(ToJson(entry));
    doc[section.Name] = std::move(items);
  });
  // Optional members are left out when they hold nothing, and JsonToFile then leaves them unset.
  if (c.FileSize) doc["FileSize"] = *c.FileSize;
  if (!c.Trailing.empty()) doc["Trailing"] = Hex(c.Trailing.data(), c.Trailing.size());
  return doc;
}

// The order of the steps matters: the fixed fields hold the counts that the sections are checked
// against, and FileSize decides how strict that check is.
ParamFileContents JsonToFile(const Json& doc) {
  Members members(doc, "");
  // Marks the member as known, so Finish does not reject it. Its value may be any JSON and does
  // not reach the contents.
  members.Find("comment");
  ParamFileContents c;
  FieldsFromJson(members, c);
  if (const Json* v = members.Find("FileSize")) {
    c.FileSize = static_cast<uint64_t>(Whole(*v, "FileSize", 0, std::numeric_limits<int64_t>::max()));
  }
  if (const Json* v = members.Find("Trailing")) {
    c.Trailing = HexBytes(StringOf(*v, "Trailing", "expected a string of hex digits"), "Trailing", SIZE_MAX);
  }
  ForEachOf(kParamFileSections, [&](const auto& section) {
    const std::string name = section.Name;
    const Json& items = members.Get(name);
    if (!items.is_array()) FieldFail(name, "expected an array");
    const uint64_t expected = section.EntriesFor(c.*section.Count);
    // Without FileSize the number of entries must match exactly. With it there may be fewer but
    // not more: for an expected 256, 200 entries pass and 257 fail.
    if (c.FileSize ? items.size() > expected : items.size() != expected) {
      FieldFail(name, "holds " + std::to_string(items.size()) + " entries where its count says " +
                          std::to_string(expected));
    }
    auto& entries = c.*section.Entries;
    // The entries must exist before the loop, as FromJson fills them in place.
    entries.resize(items.size());
    for (size_t k = 0; k < items.size(); ++k) FromJson(items[k], name + "[" + std::to_string(k) + "]", entries[k]);
  });
  // Comes after the sections, whose names are marked as known only by the Get calls above.
  members.Finish();
  return c;
}

// Only arrays directly under the root are spread over lines; deeper values stay on one line
// through Inline.
std::string LayOut(const Json& doc) {
  std::string out = "{\n";
  size_t k = 0;
  for (const auto& [name, value] : doc.items()) {
    out += "  " + Json(name).dump() + ": ";
    if (value.is_array()) {
      // The first section in the table holds the colours and gets 8 to a line. Other arrays, a
      // comment that is one included, get one item to a line.
      out += Lines(value, name == std::get<0>(kParamFileSections).Name ? kColoursPerLine : 1);
    } else {
      out += Inline(value);
    }
    // The counter is raised before the comparison, so the last member gets no comma.
    out += ++k < doc.size() ? ",\n" : "\n";
  }
  return out + "}\n";
}

std::string FileToJson(const ParamFileContents& contents) { return LayOut(FileToDocument(contents)); }

std::string FileToJson(const ParamFileContents& contents, const Json& comment) {
  Json doc = Json::object();
  doc["comment"] = comment;
  doc.update(FileToDocument(contents));
  return LayOut(doc);
}

// Runs the whole reading path and returns the bytes or an error text. The exceptions caught here
// become that text; others still reach the caller.
ParamBytesResult JsonToParamBytes(std::string_view text, uint64_t maxBytes) {
  ParamBytesResult result;
  try {
    result.Bytes = SerializeParamFile(JsonToFile(ParseJson(text)), maxBytes);
  } catch (const JsonError& e) {
    result.Error = e.what();
  } catch (const TavrinError& e) {
    result.Error = e.what();
  } catch (const std::bad_alloc&) {
    result.Error = "out of memory";
  }
  // Keeps the rule that a result with an error carries no bytes.
  if (!result.Error.empty()) result.Bytes.clear();
  return result;
}

}  // namespace tavrin::params_json
