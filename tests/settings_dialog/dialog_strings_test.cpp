// The dialog's texts as the resource compiler reads them: resources/strings.rc holds one string
// table per language, named by the numbers of settings_dialog/dialog_text_ids.h. The Japanese
// table keeps the dialog's own texts to the character; the English one has a text for every
// number and not one Japanese character.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "settings_dialog/dialog_layout.h"
#include "settings_dialog/dialog_text_ids.h"

namespace tavrin::dialog {
namespace {

// Binary mode keeps the bytes as they are, so line ends and UTF-8 arrive unchanged. A file that
// can't be opened gives an empty string and no error here; the size checks in the tests catch
// that.
std::string ReadSource(const std::string& relative) {
  std::ifstream in(std::string(TAVRIN_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Name -> number of every TAVRIN_IDS_ define.
std::map<std::string, int> TextNumbers() {
  std::map<std::string, int> numbers;
  const std::string text = ReadSource("settings_dialog/dialog_text_ids.h");
  const std::regex define(R"(#define\s+(TAVRIN_IDS_\w+)\s+(\d+))");
  // The iterator points into text and refers to define, so both must be named variables that
  // outlive the loop.
  for (auto it = std::sregex_iterator(text.begin(), text.end(), define); it != std::sregex_iterator(); ++it) {
    numbers[(*it)[1]] = std::stoi((*it)[2]);
  }
  return numbers;
}

// Language ("LANG_JAPANESE") -> text name -> text (UTF-8, the \n escapes resolved).
using Tables = std::map<std::string, std::map<std::string, std::string>>;
// Each entry goes to the language of the last LANGUAGE line before it. A language gets a table
// only once it has an entry, so an empty one doesn't count.
Tables StringTables() {
  Tables tables;
  std::istringstream lines(ReadSource("resources/strings.rc"));
  const std::regex language(R"(^LANGUAGE\s+(\w+))");
  // The re delimiter is needed because the pattern itself contains a parenthesis followed by a
  // quote, which would end a plain raw string. The trailing \s* also takes the carriage return
  // that binary reading leaves on the line.
  const std::regex entry(R"re(^\s*(TAVRIN_IDS_\w+)\s+"(.*)"\s*$)re");
  std::string line, current;
  while (std::getline(lines, line)) {
    std::smatch m;
    if (std::regex_search(line, m, language)) current = m[1];
    if (!std::regex_match(line, m, entry)) continue;
    std::string text;
    const std::string raw = m[2];
    for (size_t i = 0; i < raw.size(); ++i) {
      // Only \n is decoded, and other backslashes stay as written. The extra step of i skips the
      // n, so the four characters a\nb become three.
      if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == 'n') {
        text += '\n';
        ++i;
      } else {
        text += raw[i];
      }
    }
    // Checked before storing, since the assignment below would silently replace the first text.
    EXPECT_FALSE(tables[current].count(m[1])) << m[1] << " twice in " << current;
    tables[current][m[1]] = text;
  }
  return tables;
}

TEST(DialogStrings, EveryNumberIsUniqueAndEveryCaptionHasOne) {
  const auto numbers = TextNumbers();
  // Without a lower bound, an unreadable header would leave nothing to loop over.
  ASSERT_GE(numbers.size(), 30u);
  std::set<int> seen;
  for (const auto& [name, number] : numbers) EXPECT_TRUE(seen.insert(number).second) << name << " reuses " << number;
  for (const ControlRow& row : ControlTable()) {
    if (row.textId != 0) {
      EXPECT_TRUE(seen.count(row.textId)) << "control " << static_cast<int>(row.id);
    }
  }
}

TEST(DialogStrings, BothLanguagesHaveEveryText) {
  const auto numbers = TextNumbers();
  const Tables tables = StringTables();
  ASSERT_EQ(tables.size(), 2u) << "one table for Japanese and one for English";
  for (const char* language : {"LANG_JAPANESE", "LANG_ENGLISH"}) {
    ASSERT_TRUE(tables.count(language)) << language;
    const auto& table = tables.at(language);
    for (const auto& [name, number] : numbers) {
      // An ASSERT, because at() on the next line throws for a missing name.
      ASSERT_TRUE(table.count(name)) << name << " missing in " << language;
      EXPECT_FALSE(table.at(name).empty()) << name << " in " << language;
    }
    // Every numbered name has been found by now, so equal sizes rule out extra ones.
    EXPECT_EQ(table.size(), numbers.size()) << language << " has texts without a number";
  }
}

TEST(DialogStrings, JapaneseTextsAreTheDialogsOwn) {
  // Comparison is byte for byte, so half-width letters and trailing blanks, as in the browse and
  // cancel captions, count.
  const std::map<std::string, std::string> given = {
      {"TAVRIN_IDS_TITLE", "Tavrinの設定"},
      {"TAVRIN_IDS_EXIT_TIP", "exit button"},
      {"TAVRIN_IDS_SCENE_HEADING", "<Tavrinの選択>"},
      {"TAVRIN_IDS_WAY_HEADING", "<選択方法>"},
      {"TAVRIN_IDS_WAY_CHOSEN", "選択したひとつ"},
      {"TAVRIN_IDS_WAY_RANDOM", "起動ごとにﾗﾝﾀﾞﾑでひとつ"},
      {"TAVRIN_IDS_WAY_SHUFFLE", "ﾗﾝﾀﾞﾑ(ｼｬﾌﾙ)で自動変更"},
      {"TAVRIN_IDS_WAY_EXPLORE", "探索"},
      {"TAVRIN_IDS_DIVE", "ダイブ"},
      {"TAVRIN_IDS_DIVE_PACE", "ダイブの速さ"},
      {"TAVRIN_IDS_DEPTH_HEADING", "<描画の自己相似性>"},
      {"TAVRIN_IDS_DEPTH_HINT", "(⇒PCﾊｲｽﾍﾟｯｸ)"},
      {"TAVRIN_IDS_DEPTH_RANDOM", "起動ごとにﾗﾝﾀﾞﾑ"},
      {"TAVRIN_IDS_CYCLING_HEADING", "<ｶﾗｰｻｲｸﾘﾝｸﾞ>"},
      {"TAVRIN_IDS_INTERVAL", "ｲﾝﾀｰﾊﾞﾙ"},
      {"TAVRIN_IDS_MUSIC_HEADING", "<BGM>"},
      {"TAVRIN_IDS_MUSIC_CD", "音楽CD"},
      {"TAVRIN_IDS_MUSIC_NONE", "設定無し"},
      {"TAVRIN_IDS_MUSIC_FILE", "MP3、WAV"},
      {"TAVRIN_IDS_REPEAT", "曲目をﾘﾋﾟｰﾄ"},
      {"TAVRIN_IDS_BROWSE", "参照...   "},
      {"TAVRIN_IDS_BROWSE_TITLE", "ﾌｧｲﾙを開く"},
      {"TAVRIN_IDS_BROWSE_FILTER", "BGMﾌｧｲﾙ (MP3 WAV)"},
      {"TAVRIN_IDS_OK", "OK"},
      {"TAVRIN_IDS_CANCEL", "ｷｬﾝｾﾙ "},
  };
  // A non-const copy, as operator[] needs. A missing name yields an empty text, which matches none
  // of the expected ones.
  auto japanese = StringTables()["LANG_JAPANESE"];
  for (const auto& [name, text] : given) EXPECT_EQ(japanese[name], text) << name;
  // Only the end of the credit text is fixed here.
  EXPECT_TRUE(japanese["TAVRIN_IDS_CREDIT"].ends_with("Ver.1.0.0"));
}

TEST(DialogStrings, EnglishHasNoJapaneseAndKeepsTheEnglishTexts) {
  Tables tables = StringTables();
  auto& english = tables["LANG_ENGLISH"];
  auto& japanese = tables["LANG_JAPANESE"];
  for (const auto& [name, text] : english) {
    // Every byte of a non-ASCII character in UTF-8 is 0x80 or above. The unsigned type matters: as
    // signed char such bytes would be negative and pass.
    for (unsigned char c : text) EXPECT_LT(c, 0x80) << name << ": \"" << text << "\" is not plain ASCII";
  }
  // Texts that are English in the Japanese dialog too stay the same.
  for (const char* name : {"TAVRIN_IDS_EXIT_TIP", "TAVRIN_IDS_OK", "TAVRIN_IDS_CREDIT"}) {
    EXPECT_EQ(english[name], japanese[name]) << name;
  }
  // The texts made from parts keep their places in both languages.
  for (const char* name : {"TAVRIN_IDS_SAVE_FAILED", "TAVRIN_IDS_PARAM_NOTICE"}) {
    for (auto* table : {&english, &japanese}) {
      // Only presence is checked, so a translation may put %2 before %1.
      EXPECT_NE((*table)[name].find("%1"), std::string::npos) << name;
      EXPECT_NE((*table)[name].find("%2"), std::string::npos) << name;
    }
  }
}

}  // namespace
}  // namespace tavrin::dialog
