#include "common/utf8_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tavrin {
namespace {

TEST(Utf8Path, ConvertsBothWaysAcrossEveryLength) {
  // One, two, three and four bytes; the four-byte one is a surrogate pair in UTF-16.
  struct Case { const char* utf8; std::u16string utf16; };
  for (const Case& c : {Case{"C:\\Tavrin", u"C:\\Tavrin"}, {"Ñandú", u"Ñandú"},
                        {"C:\\Users\\Дмитрий\\程序\\Tavrin.fs1", u"C:\\Users\\Дмитрий\\程序\\Tavrin.fs1"},
                        {"\xF0\x9F\x8E\xB5.mp3", u"\U0001F3B5.mp3"}, {"", u""}}) {
    EXPECT_EQ(Utf16FromUtf8(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(Utf8FromUtf16(c.utf16), c.utf8) << c.utf8;
  }
}

TEST(Utf8Path, MalformedInputBecomesReplacementAndDecodingGoesOn) {
  struct Case { std::string utf8; std::u16string utf16; };
  for (const Case& c : {Case{"a\x80" "b", u"a\uFFFDb"},                  // a stray trail byte
                        {"\xC0\xAF", u"\uFFFD\uFFFD"},                    // an overlong "/" is no separator
                        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},          // overlong in three bytes
                        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},          // a surrogate written in UTF-8
                        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
                        {"x\xE7\xA8", u"x\uFFFD\uFFFD"},                  // cut off by the end
                        {"\xE7\xA8" "A", u"\uFFFD\uFFFDA"}}) {            // cut off by an ASCII letter
    EXPECT_EQ(Utf16FromUtf8(c.utf8), c.utf16);
  }
  EXPECT_EQ(Utf8FromUtf16(std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)}), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

TEST(Utf8Path, OpensAFileWhoseNameIsNotAscii) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tavrin_utf8_path_Дом_程序";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "Tavrin.fs1").string();
  std::ofstream(path, std::ios::binary) << "FS";
  std::FILE* f = OpenFileUtf8(path, "rb");
  ASSERT_NE(f, nullptr);
  char bytes[3] = {};
  EXPECT_EQ(std::fread(bytes, 1, 2, f), 2u);
  std::fclose(f);
  EXPECT_STREQ(bytes, "FS");
  EXPECT_EQ(OpenFileUtf8((folder / "missing").string(), "rb"), nullptr);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tavrin
