#include "startup/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/errors.h"
#include "startup/cp932.h"
#include "tests/support/temp_folder.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

TEST(IniText, ReadsTheWayTheProfileReaderDoes) {
  struct Case {
    const char* text;
    const char* section;
    const char* key;
    std::string value;
  };
  const std::string longValue(300, 'v');
  const std::string longLine = "[S]\nk=" + longValue + "\n";
  const std::string longQuoted = "[S]\nk=\"" + longValue + "\"\n";
  const Case cases[] = {
      {"[S]\r\nk=v\r\n", "S", "k", "v"},
      {"[S]\nk=v", "S", "k", "v"},                      // no final line break
      {"[S]\rk=v\r", "S", "k", "v"},                    // CR alone
      {"[S]\r\nk=  v w \t\r\n", "S", "k", "v w"},       // blanks around the value go, inside stay
      {"[S]\r\n  k  =v\r\n", "S", "k", "v"},            // and around the name
      {"[S]\r\nk=\r\n", "S", "k", ""},
      {"[S]\r\nk\r\n", "S", "k", ""},                   // no "=": found, but no value
      {"[S]\r\nk=a=b\r\n", "S", "k", "a=b"},
      {"[s]\r\nK=v\r\n", "S", "k", "v"},                // ASCII case does not matter
      {"[S]\r\nk=v\r\n", " S ", " k ", "v"},            // blanks around the names asked for go
      {"[S]\r\nk=\"v \"\r\n", "S", "k", "v "},          // one pair of quotes goes
      {"[S]\r\nk='v'\r\n", "S", "k", "v"},
      {"[S]\r\nk=\"v'\r\n", "S", "k", "\"v'"},          // unmatched quotes stay
      {"[S]\r\nk=\"\r\n", "S", "k", "\""},
      {"[S]\r\nk=first\r\nk=second\r\n", "S", "k", "first"},
      {"[S]\r\nk=first\r\n[S]\r\nk2=second\r\n", "S", "k2", ""},  // only the first [S] is searched
      {"[T]\r\nk=t\r\n[S]\r\nk=s\r\n", "S", "k", "s"},
      {"k=v\r\n[S]\r\n", "S", "k", ""},                 // keys before any section belong to none
      {"[S] junk\r\nk=v\r\n", "S", "k", "v"},           // text after "]" is ignored
      {"[ S ]\r\nk=v\r\n", "S", "k", "v"},              // blanks inside the brackets too
      {"[S\r\nk=v\r\n", "S", "k", ""},                  // no "]": not a section
      {"", "S", "k", ""},
      {"[S]\r\nk=v\r\n", "S", "K2", ""},
      {"[S]\r\nk=v\r\n", "T", "k", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(IniTextRead(c.text, c.section, c.key), c.value) << c.text;
  EXPECT_EQ(IniTextRead(longLine, "S", "k"), longValue.substr(0, 255));
  EXPECT_EQ(IniTextRead(longQuoted, "S", "k"), longValue.substr(0, 255));  // cut: the closing quote never arrives
  EXPECT_EQ(IniTextRead("[S]\nk=" + std::string(255, 'x') + "\n", "S", "k"), std::string(255, 'x'));
  // A quoted value of exactly 255 bytes: the buffer holds the value, the closing quote is then
  // taken off the end, and one byte of the value goes with it (the profile reader does the same).
  EXPECT_EQ(IniTextRead("[S]\nk=\"" + std::string(255, 'x') + "\"\n", "S", "k"), std::string(254, 'x'));
}

TEST(IniText, FoldsCaseOnlyForSingleByteCharacters) {
  // 選 is 0x91 0x49: its second byte is an "I" but must not match 0x91 0x69, another character.
  EXPECT_EQ(IniTextRead("[S]\r\n\x91\x49=1\r\n", "S", "\x91\x49"), "1");
  EXPECT_EQ(IniTextRead("[S]\r\n\x91\x49=1\r\n", "S", "\x91\x69"), "");
  EXPECT_EQ(IniTextRead("[S]\r\nBGM\x8b\xe6=1\r\n", "S", "bgm\x8b\xe6"), "1");
}

TEST(IniText, WritesInPlaceAndAddsWhatIsMissing) {
  struct Case {
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
  };
  const Case cases[] = {
      {"", "Section", "k", " 10", "[Section]\r\nk= 10\r\n"},
      {"[Section]\r\nk=1\r\nj=2\r\n", "Section", "k", "5", "[Section]\r\nk=5\r\nj=2\r\n"},
      {"[Section]\r\nK = 1 \r\n", "section", "k", "5", "[Section]\r\nK=5\r\n"},
      {"[Section]\r\nk=1\r\n\r\n[T]\r\nx=1\r\n", "Section", "n", "7", "[Section]\r\nk=1\r\nn=7\r\n\r\n[T]\r\nx=1\r\n"},
      {"[Section]", "Section", "n", "7", "[Section]\r\nn=7\r\n"},
      {"[T]\nx=1", "Section", "n", "7", "[T]\nx=1\r\n[Section]\r\nn=7\r\n"},
      {"; note\n[T]\nx=1\n", "Section", "n", "", "; note\n[T]\nx=1\n[Section]\r\nn=\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(IniTextWrite(c.before, c.section, c.key, c.value), c.after) << c.before;
}

TEST(IniText, WhatIsWrittenReadsBack) {
  std::string text;
  for (const char* v : {" 10", "-3", "C:\\Music\\a b.mp3", ""}) {
    text = IniTextWrite(text, "Section", "k", v);
    std::string expected = v;
    while (!expected.empty() && expected.front() == ' ') expected.erase(0, 1);
    EXPECT_EQ(IniTextRead(text, "Section", "k"), expected) << v;
  }
}

class NativeIniStoreTest : public testing::TempFolderTest {
 protected:
  NativeIniStore store_;
};

TEST_F(NativeIniStoreTest, CreatesTheFileAndKeepsOtherLines) {
  const std::string path = (dir_ / "Tavrin.ini").string();
  EXPECT_EQ(store_.ReadIniString("Section", "k", path), "");
  store_.WriteIniString("Section", "k", " 10", path);
  store_.WriteIniString("Section", "j", "-2", path);
  store_.WriteIniString("Section", "k", " 11", path);
  EXPECT_EQ(ReadText(path), "[Section]\r\nk= 11\r\nj=-2\r\n");
  EXPECT_EQ(store_.ReadIniString("Section", "k", path), "11");
  EXPECT_EQ(store_.ReadIniString("Section", "j", path), "-2");
}

TEST_F(NativeIniStoreTest, AWriteThatCannotBeMadeThrows) {
  const std::string path = (dir_ / "no such folder" / "Tavrin.ini").string();
  EXPECT_THROW(store_.WriteIniString("Section", "k", "1", path), TavrinError);
  EXPECT_FALSE(fs::exists(path));
}

// "ソ" is 0x83 0x5C: its second byte is the backslash's. Only a backslash that is a character of
// its own is a separator or the final backslash the music check drops.
TEST(Cp932Backslash, OnlyACharacterOfItsOwnCounts) {
  struct Case {
    const char* text;
    bool endsWithBackslash;
    size_t lastSeparator;
  };
  const size_t none = std::string_view::npos;
  const Case cases[] = {
      {"", false, none},
      {"\\", true, 0},
      {"a\\", true, 1},
      {"\x83\x5c", false, none},              // ソ
      {"song\x83\x5c", false, none},          // songソ
      {"song\x83\x5c\\", true, 6},           // songソ and a backslash
      {"\x83\x83\x5c", true, 2},              // 0x83 0x83 is one character; the backslash stands alone
      {"a\\\x83\x5c", false, 1},              // a\ソ
      {"C:\\\x83\x5c\\T.scr", false, 5},      // C:\ソ\T.scr
      {"C:/d/\x83\x5c.scr", false, 4},
      {"x\x83", false, none},                  // a lead byte at the very end stands alone
  };
  for (const Case& c : cases) {
    const std::string_view text(c.text);
    EXPECT_EQ(Cp932EndsWithBackslash(text), c.endsWithBackslash) << ::testing::PrintToString(text);
    EXPECT_EQ(Cp932WithoutFinalBackslash(text), c.endsWithBackslash ? text.substr(0, text.size() - 1) : text);
    EXPECT_EQ(Cp932LastSeparator(text), c.lastSeparator) << ::testing::PrintToString(text);
  }
}

TEST_F(NativeIniStoreTest, FileExistsKeepsTheSecondByteOfATwoByteCharacter) {
  const std::string file = (dir_ / "song\x83\x5c").string();  // "songソ"
  std::ofstream(file) << "ID3";
  EXPECT_TRUE(store_.FileExists(file));
  EXPECT_TRUE(store_.FileExists(file + "\\"));
  EXPECT_FALSE(store_.FileExists(file.substr(0, file.size() - 1)));  // the lead byte alone names nothing
}

TEST_F(NativeIniStoreTest, FileExistsWantsAReadableFile) {
  std::ofstream(dir_ / "f.wav") << "RIFF";
  fs::create_directories(dir_ / "d");
  const std::string file = (dir_ / "f.wav").string();
  EXPECT_TRUE(store_.FileExists(file));
  EXPECT_TRUE(store_.FileExists(file + "\\"));     // one final backslash is dropped
  EXPECT_FALSE(store_.FileExists(file + "\\\\"));  // only one
  EXPECT_FALSE(store_.FileExists((dir_ / "d").string()));
  EXPECT_FALSE(store_.FileExists((dir_ / "missing.wav").string()));
  EXPECT_FALSE(store_.FileExists(""));
  EXPECT_FALSE(store_.FileExists("\\"));
}

}  // namespace
}  // namespace tavrin
