// ini-probe: runs one script of settings-store operations and prints what they gave, so the
// native ini reader/writer and the Windows profile functions (this same file built for Windows
// and run under Wine) can be compared line by line.
//
//   ini-probe SCRIPT DIR
//
// DIR is the folder the script works in (it must exist). Script lines, with texts in hex so any
// byte (code page 932 included) passes unchanged:
//   file NAME HEX            writes DIR/NAME with these bytes; "@DIR@" in them becomes DIR and
//                            a separator, so a music path can point into DIR on either system
//   mkdir NAME               makes the folder DIR/NAME
//   load NAME                LoadSettings on DIR/NAME: the eight fields
//   read NAME SECHEX KEYHEX  ReadIniString
//   write NAME SECHEX KEYHEX VALHEX   WriteIniString ("@DIR@" in the value as above); "refused"
//                            when the store reports that it could not write
//   exists HEX               FileExists ("@DIR@" as above)
//   folder NAME              MakeFolder on DIR/NAME: 1 when the folder is there afterwards
// Every result line starts with the script's line number; texts are printed in hex with DIR
// turned back into "@DIR@".
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "common/errors.h"
#include "startup/settings.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/wide_text.h"
#include "platform/win32/win32_ini_store.h"
using Store = tavrin::win32::Win32IniStore;
constexpr char kSeparator = '\\';
void MakeFolder(const std::string& path) { CreateDirectoryA(path.c_str(), nullptr); }
// The script names files in the ANSI code page, as the native probe names them in bytes; the
// program hands the store its paths in UTF-8, and so does this probe.
std::string StorePath(const std::string& ansi) { return tavrin::win32::Utf8FromWide(tavrin::win32::WideFromAnsi(ansi)); }
std::string ShownPath(const std::string& utf8) { return tavrin::win32::AnsiFromWide(tavrin::win32::WideFromUtf8(utf8)); }
#else
#include <filesystem>

#include "startup/ini_file.h"
using Store = tavrin::NativeIniStore;
constexpr char kSeparator = '/';
void MakeFolder(const std::string& path) { std::filesystem::create_directories(path); }
std::string StorePath(const std::string& path) { return path; }
std::string ShownPath(const std::string& path) { return path; }
#endif

namespace {

std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string ToHex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out.empty() ? "-" : out;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size()) text.replace(pos, from.size(), to);
  return text;
}

// Writes a file through the same kind of path the store takes: on Windows the ANSI functions (the
// C runtime's fopen may read a narrow name in another code page than the profile functions do).
void WriteBytes(const std::string& path, const std::string& bytes) {
#ifdef _WIN32
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
#else
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: ini-probe SCRIPT DIR\n";
    return 2;
  }
  std::ifstream script(argv[1]);
  if (!script) {
    std::cerr << "ini-probe: cannot read " << argv[1] << "\n";
    return 2;
  }
  const std::string dirWithSeparator = std::string(argv[2]) + kSeparator;
  auto inDir = [&](const std::string& name) { return dirWithSeparator + name; };
  auto storeFile = [&](const std::string& name) { return StorePath(inDir(name)); };
  auto expand = [&](const std::string& text) { return ReplaceAll(text, "@DIR@", dirWithSeparator); };
  auto fold = [&](const std::string& text) { return ReplaceAll(text, dirWithSeparator, "@DIR@"); };

  Store store;
  std::string line;
  for (int number = 1; std::getline(script, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string op, a, b, c, d;
    words >> op >> a >> b >> c >> d;
    if (op.empty() || op[0] == '#') continue;
    std::ostringstream out;
    out << number << ' ' << op << ' ';
    if (op == "file") {
      WriteBytes(inDir(a), expand(FromHex(b)));
      out << a << ": written";
    } else if (op == "mkdir") {
      MakeFolder(inDir(a));
      out << a << ": made";
    } else if (op == "load") {
      const tavrin::Settings s = tavrin::LoadSettings(store, storeFile(a));
      out << a << ": PresetIndex=" << s.PresetIndex << " SelectionMode=" << s.SelectionMode << " Depth=" << s.Depth
          << " DepthRandom=" << s.DepthRandom << " CycleInterval=" << s.CycleInterval << " BgmKind=" << s.BgmKind
          << " BgmRepeat=" << s.BgmRepeat << " BgmFile=" << ToHex(fold(ShownPath(s.BgmFile)));
    } else if (op == "read") {
      out << a << ' ' << b << ' ' << c << ": " << ToHex(fold(store.ReadIniString(FromHex(b), FromHex(c), storeFile(a))));
    } else if (op == "write") {
      out << a << ' ' << b << ' ' << c << ' ' << d << ": ";
      try {
        store.WriteIniString(FromHex(b), FromHex(c), expand(FromHex(d)), storeFile(a));
        out << "done";
      } catch (const tavrin::TavrinError&) {
        out << "refused";
      }
    } else if (op == "folder") {
      out << a << ": " << (store.MakeFolder(storeFile(a)) ? 1 : 0);
    } else if (op == "exists") {
      out << a << ": " << (store.FileExists(StorePath(expand(FromHex(a)))) ? 1 : 0);
    } else {
      out << ": unknown operation";
    }
    std::cout << out.str() << '\n';
  }
  return 0;
}
