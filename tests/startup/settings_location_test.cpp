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
      // "表" is 0x95 0x5C: its second byte is no backslash, so one is still added...
      {"C:\\\x95\x5c", "C:\\\x95\x5c\\Tavrin.ini"},
      // ...and a real one after it is kept as the only one.
      {"C:\\\x95\x5c\\", "C:\\\x95\x5c\\Tavrin.ini"},
      // A lead byte alone at the end is a character of its own, not the start of "\"'s pair.
      {"C:\\\x95", "C:\\\x95\\Tavrin.ini"},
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
