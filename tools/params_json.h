#pragma once
// JSON form of a parameter file, for tavrin-params: the mapping between ParamFileContents and a
// JSON document, and the document's text layout.
//
// The mapping follows the layout tables of image/param_file.h and is exact: every byte of a file
// has a place (reserved bytes as hex strings, flag bytes and counts as stored, Doubles in shortest
// round-trip decimal or, when not finite, as "0x" and the 16 hex digits of their bits), so
// FileToJson then JsonToFile gives back the file. Palette entries are written "#RRGGBB" (the file
// stores them blue, green, red).
//
// The text has one field a line in file order, each filter record on one line and eight colours a
// line; data/make_palette.py writes the same layout.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "image/param_file.h"

namespace tavrin::params_json {

// A malformed document or a value that does not fit its field; what() is one line.
class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Members keep the order of the text (the layout writes them in file order).
using Json = nlohmann::ordered_json;

// Largest file a document may describe.
inline constexpr uint64_t kMaxParamFileBytes = uint64_t{1} << 30;

// Parses JSON text. Beyond plain JSON it refuses a member given twice in one object and nesting
// deeper than 64; "-0" keeps its sign (as the Double -0). A JsonError names the line and column:
// "JSON line L, column C: ...".
Json ParseJson(std::string_view text);

// The document of a file, members in file order.
Json FileToDocument(const ParamFileContents& contents);

// Builds the file contents from a document as FileToDocument makes it. A top-level "comment"
// (any value) is allowed and ignored. Unknown or missing fields, values out of range and section
// sizes that disagree with the counts are errors (JsonError naming the field). Without
// "FileSize", every section must hold exactly as many entries as its count says.
ParamFileContents JsonToFile(const Json& doc);

// The text of a document in the layout above (a top-level object; nested values inline).
std::string LayOut(const Json& doc);

// The text of a file's document; with `comment`, a top-level "comment" comes first.
std::string FileToJson(const ParamFileContents& contents);
std::string FileToJson(const ParamFileContents& contents, const Json& comment);

// JSON text to the bytes of a parameter file, without throwing: Error is empty on success and one
// line otherwise (a malformed document, a field that does not fit, or a file above `maxBytes`).
struct ParamBytesResult {
  std::vector<uint8_t> Bytes;
  std::string Error;
};
ParamBytesResult JsonToParamBytes(std::string_view text, uint64_t maxBytes = kMaxParamFileBytes);

}  // namespace tavrin::params_json
