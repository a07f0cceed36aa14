// tavrin-params: the parameter file Tavrin.fs1 as JSON and back.
//
//   tavrin-params dump FILE.fs1            prints every field of the file as JSON
//   tavrin-params build IN.json OUT.fs1    writes the file a JSON document describes
//
// dump then build gives back the file byte for byte. Errors print one line; bad arguments, an
// unreadable input and bad JSON end with status 2 and write nothing, a failed write with status 1.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "common/errors.h"
#include "image/param_file.h"
#include "tools/params_json.h"

namespace {

constexpr const char* kUsage = "usage: tavrin-params dump FILE.fs1 | tavrin-params build IN.json OUT.fs1";
// Far above any real file (2^24 palette entries make a 48 MB file and a 190 MB JSON document).
constexpr std::streamoff kMaxInput = std::streamoff{1} << 30;

int Fail(int status, const std::string& message) {
  std::cerr << "tavrin-params: " << message << "\n";
  return status;
}

bool ReadWhole(const std::string& path, std::string& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) {
    error = "cannot read " + path;
    return false;
  }
  if (size > kMaxInput) {
    error = path + " is larger than 1 GiB";
    return false;
  }
  in.seekg(0, std::ios::beg);
  out.resize(static_cast<size_t>(size));
  if (size > 0 && !in.read(out.data(), size)) {
    error = "cannot read " + path;
    return false;
  }
  return true;
}

int Dump(const std::string& path) {
  std::string bytes, error;
  if (!ReadWhole(path, bytes, error)) return Fail(2, error);
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const tavrin::ParamFileContents contents = tavrin::ReadParamFileContents({data, bytes.size()});
  std::cout << tavrin::params_json::FileToJson(contents);
  std::cout.flush();
  return std::cout ? 0 : Fail(1, "cannot write the JSON to standard output");
}

int Build(const std::string& jsonPath, const std::string& outPath) {
  std::string text, error;
  if (!ReadWhole(jsonPath, text, error)) return Fail(2, error);
  std::vector<uint8_t> bytes;
  try {
    const tavrin::ParamFileContents contents =
        tavrin::params_json::JsonToFile(tavrin::params_json::ParseJson(text));
    bytes = tavrin::SerializeParamFile(contents);
  } catch (const tavrin::params_json::JsonError& e) {
    return Fail(2, jsonPath + ": " + e.what());
  } catch (const tavrin::TavrinError& e) {
    return Fail(2, jsonPath + ": " + e.what());
  }

  // Written aside and moved into place, so that a failed write leaves no half-made file.
  const std::string temp = outPath + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::remove(temp.c_str());
      return Fail(1, "cannot write " + outPath);
    }
  }
  if (std::rename(temp.c_str(), outPath.c_str()) != 0) {  // replaces an existing file in one step
    std::remove(temp.c_str());
    return Fail(1, "cannot write " + outPath);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "dump") return Dump(args[1]);
  if (args.size() == 3 && args[0] == "build") return Build(args[1], args[2]);
  return Fail(2, kUsage);
}
