#include "startup/ini_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "common/errors.h"
#include "startup/cp932.h"

namespace tavrin {

namespace {

// The profile functions count CR, LF, the other ASCII white space and Ctrl-Z as blanks.
bool IsIniBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == 0x1a; }

std::string_view Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsIniBlank(s[b])) ++b;
  while (e > b && IsIniBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

struct IniLine {
  size_t begin = 0;    // first byte of the line
  size_t end = 0;      // one past its last byte, line break excluded
  size_t next = 0;     // first byte of the following line
  enum Kind { Blank, Section, Key } kind = Blank;
  std::string_view name;   // section or key name (blanks dropped)
  std::optional<std::string_view> value;  // after "=", blanks dropped; none without "="
};

std::vector<IniLine> SplitLines(std::string_view text) {
  std::vector<IniLine> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    IniLine line;
    line.begin = pos;
    size_t end = pos;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    line.end = end;
    size_t next = end;
    if (next < text.size() && text[next] == '\r') ++next;
    if (next < text.size() && text[next] == '\n') ++next;
    line.next = next;
    pos = next;

    const std::string_view body = Trim(text.substr(line.begin, line.end - line.begin));
    if (body.empty()) {
      line.kind = IniLine::Blank;
    } else if (body.front() == '[' && body.find(']', 1) != std::string_view::npos) {
      line.kind = IniLine::Section;
      line.name = Trim(body.substr(1, body.rfind(']') - 1));
    } else {
      line.kind = IniLine::Key;
      const size_t eq = body.find('=');
      if (eq == std::string_view::npos) {
        line.name = body;
      } else {
        line.name = Trim(body.substr(0, eq));
        line.value = Trim(body.substr(eq + 1));
      }
    }
    lines.push_back(line);
  }
  return lines;
}

// Index of the first section line named `section`, or none.
std::optional<size_t> FindSection(const std::vector<IniLine>& lines, std::string_view section) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind == IniLine::Section && Cp932EqualsIgnoreAsciiCase(lines[i].name, section)) return i;
  }
  return std::nullopt;
}

// Index of the key line within the section that starts at `sectionLine`, or none.
std::optional<size_t> FindKey(const std::vector<IniLine>& lines, size_t sectionLine, std::string_view key) {
  for (size_t i = sectionLine + 1; i < lines.size() && lines[i].kind != IniLine::Section; ++i) {
    if (lines[i].kind == IniLine::Key && Cp932EqualsIgnoreAsciiCase(lines[i].name, key)) return i;
  }
  return std::nullopt;
}

// A value the way the reader hands it out: one pair of matching quotes around it goes, and the
// text is cut to what a 256-byte buffer holds.
std::string ReaderValue(std::string_view value) {
  bool quoted = false;
  if (value.size() > 1 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    quoted = true;
    value.remove_prefix(1);
  }
  std::string out(value.substr(0, kIniValueMax));
  // The closing quote is dropped only when the whole value fitted into the buffer.
  if (quoted && value.size() <= kIniValueMax + 1 && !out.empty()) out.pop_back();
  return out;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  out = buffer.str();
  return true;
}

}  // namespace

std::string IniTextRead(std::string_view text, std::string_view section, std::string_view key) {
  const std::vector<IniLine> lines = SplitLines(text);
  const auto s = FindSection(lines, Trim(section));
  if (!s) return {};
  const auto k = FindKey(lines, *s, Trim(key));
  if (!k || !lines[*k].value) return {};
  return ReaderValue(*lines[*k].value);
}

std::string IniTextWrite(std::string_view text, std::string_view section, std::string_view key, std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  const std::vector<IniLine> lines = SplitLines(text);
  std::string out;
  const auto s = FindSection(lines, section);
  if (!s) {
    out = std::string(text);
    if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += "\r\n";
    out.append("[").append(section).append("]\r\n").append(key).append("=").append(value).append("\r\n");
    return out;
  }
  if (const auto k = FindKey(lines, *s, key)) {
    const IniLine& line = lines[*k];
    out.append(text.substr(0, line.begin));
    out.append(line.name).append("=").append(value);
    out.append(text.substr(line.end));
    return out;
  }
  // A new key goes after the last line of the section that is not blank.
  size_t last = *s;
  for (size_t i = *s + 1; i < lines.size() && lines[i].kind != IniLine::Section; ++i) {
    if (lines[i].kind != IniLine::Blank) last = i;
  }
  const IniLine& after = lines[last];
  out.append(text.substr(0, after.next));
  if (after.next == after.end) out.append("\r\n");  // the last line of the file had no line break
  out.append(key).append("=").append(value).append("\r\n");
  out.append(text.substr(after.next));
  return out;
}

std::string NativeIniStore::ReadIniString(const std::string& section, const std::string& key, const std::string& path) {
  std::string text;
  if (!ReadWholeFile(path, text)) return {};
  return IniTextRead(text, section, key);
}

void NativeIniStore::WriteIniString(const std::string& section, const std::string& key, const std::string& value,
                                    const std::string& path) {
  std::string text;
  ReadWholeFile(path, text);  // a missing file starts empty
  const std::string updated = IniTextWrite(text, section, key, value);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << updated;
  out.close();
  if (!out) Raise(ErrorKind::InvalidCall, "cannot write the ini file");
}

bool NativeIniStore::FileExists(const std::string& path) {
  // A final backslash goes only when it is a character of its own: "ソ" ends in the same byte.
  const std::string p(Cp932WithoutFinalBackslash(path));
  if (p.empty()) return false;
  std::error_code ec;
  if (std::filesystem::is_directory(p, ec)) return false;  // a folder opens for reading on POSIX; not here
  std::FILE* f = std::fopen(p.c_str(), "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

bool NativeIniStore::MakeFolder(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directory(path, ec);
  return std::filesystem::is_directory(path, ec);
}

}  // namespace tavrin
