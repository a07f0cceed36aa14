#include "startup/settings_location.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrin {
namespace {

TEST(SettingsLocation, PathsJoinWithOneBackslash) {
  struct Case {
    std::string folder, expected;
  };
  const Case cases[] = {
      {"C:\\Program Files\\Tavrin", "C:\\Program Files\\Tavrin\\Tavrin.ini"},
      {"C:", "C:\\Tavrin.ini"},
      {"C:\\", "C:\\Tavrin.ini"},
      {"D:\\data/", "D:\\data/Tavrin.ini"},
      {"\\\\server\\share", "\\\\server\\share\\Tavrin.ini"},
      {"", "Tavrin.ini"},
      // Folders in UTF-8, whatever the system's ANSI code page: a user name in Cyrillic letters,
      // a folder in Chinese characters; "表" and "ソ", whose code page 932 forms end in the
      // backslash's byte, carry no such byte here.
      {"C:\\Users\\Дмитрий\\程序", "C:\\Users\\Дмитрий\\程序\\Tavrin.ini"},
      {"C:\\表", "C:\\表\\Tavrin.ini"},
      {"C:\\ソ\\", "C:\\ソ\\Tavrin.ini"},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinWindowsPath(c.folder, "Tavrin.ini"), c.expected) << c.folder;
}

TEST(SettingsLocation, BesideTheProgramAndInTheUsersApplicationData) {
  const SettingsLocations where = LocateSettings("C:\\Program Files\\Tavrin", "C:\\Users\\ann\\AppData\\Roaming");
  EXPECT_EQ(where.besideProgram, "C:\\Program Files\\Tavrin\\Tavrin.ini");
  EXPECT_EQ(where.perUserFolder, "C:\\Users\\ann\\AppData\\Roaming\\Tavrin");
  EXPECT_EQ(where.perUser, "C:\\Users\\ann\\AppData\\Roaming\\Tavrin\\Tavrin.ini");

  // A system without an application-data folder (Windows 95 without profiles) has no per-user copy.
  const SettingsLocations old = LocateSettings("C:\\WINDOWS", "");
  EXPECT_EQ(old.besideProgram, "C:\\WINDOWS\\Tavrin.ini");
  EXPECT_EQ(old.perUserFolder, "");
  EXPECT_EQ(old.perUser, "");
}

// What is read and where OK saves, for each state of the two places.
TEST(SettingsLocation, ReadThePerUserCopyFirstAndSaveWhereTheNextStartReads) {
  const SettingsLocations withAppData = LocateSettings("C:\\Prog", "C:\\AD");
  const SettingsLocations withoutAppData = LocateSettings("C:\\Prog", "");
  const SaveTarget beside{"C:\\Prog\\Tavrin.ini", ""};
  const SaveTarget perUser{"C:\\AD\\Tavrin\\Tavrin.ini", "C:\\AD\\Tavrin"};
  struct Case {
    const char* what;
    const SettingsLocations& where;
    bool perUserExists;
    std::string read;
    std::vector<SaveTarget> saveTo;
  };
  const Case cases[] = {
      {"an installation as it always was", withAppData, false, beside.path, {beside, perUser}},
      {"a per-user copy made earlier", withAppData, true, perUser.path, {perUser}},
      {"no application-data folder", withoutAppData, false, beside.path, {beside}},
      {"no application-data folder, whatever is asked", withoutAppData, true, beside.path, {beside}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SettingsFileToRead(c.where, c.perUserExists), c.read) << c.what;
    EXPECT_EQ(SaveTargets(c.where, c.perUserExists), c.saveTo) << c.what;
    // Whatever the state, the file the next start reads is the last place a save can end in.
    const std::vector<SaveTarget> targets = SaveTargets(c.where, c.perUserExists);
    const bool perUserAfterSave = targets.back().path == c.where.perUser;
    EXPECT_EQ(SettingsFileToRead(c.where, c.perUserExists || perUserAfterSave), targets.back().path) << c.what;
  }
}

}  // namespace
}  // namespace tavrin
