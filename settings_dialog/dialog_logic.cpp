/*
 * Carries values between the settings record, the dialog's controls and the ini store, and does
 * the dialog's arithmetic. A spinner starts from a stored number and then moves by steps or by bar
 * position. On OK, SaveSettingsWhereAllowed goes through the candidate files and hands each to
 * SaveSettings, which writes key by key and reports what failed; the first file without a failure
 * ends the search. Both work on the caller's Settings, whose BgmRepeat is replaced on the way. The
 * scaling, gradient and address helpers keep no state.
 */
#include "settings_dialog/dialog_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>

#include "common/errors.h"
#include "common/numeric.h"
#include "settings_dialog/dialog_layout.h"

namespace tavrin::dialog {

std::string FormatLabelNumber(long long value) { return FormatPlain(value); }

std::string FormatRepeatText(long long value) { return value == 0 ? std::string() : FormatPlain(value); }

std::vector<std::string> RepeatListEntries() {
  std::vector<std::string> entries;
  for (int i = 0; i <= kRepeatListLast; ++i) entries.push_back(FormatRepeatText(i));
  return entries;
}

int16_t RecomputeBgmRepeat(std::string_view comboText, int16_t previous) {
  const std::optional<double> number = ParseStrict(comboText);
  if (!number) return 0;
  // Starts as previous because the assignment below does not happen when ToInt16 throws.
  int16_t result = previous;
  SkipOnError([&] { result = ToInt16(*number); });  // out of range: keep what we had
  return result;
}

// ---- Spinner ----------------------------------------------------------------------------------

Spinner::Spinner(int first, int last, int step, int fallback, int storedValue)
    : first_(first), last_(last), step_(step), value_(fallback) {
  // Clamp hands back its argument unchanged just when it lies in the range, so this is the range
  // test whichever end is larger. The fallback itself is not clamped.
  if (Clamp(storedValue) == storedValue) value_ = storedValue;
}

int Spinner::Clamp(int v) const {
  const int lo = std::min(first_, last_), hi = std::max(first_, last_);
  return std::min(std::max(v, lo), hi);
}

int Spinner::Span() const { return std::abs(last_ - first_); }

// Counted in value units, not in steps: on the interval spinner 2990 is position 10 of a span of
// 2500.
int Spinner::Position() const { return std::abs(value_ - first_); }

// Inverse of Position: on the interval spinner, which runs downwards, position 10 gives 3000 - 10
// = 2990. The result is held within the ends but not rounded to a multiple of the step.
void Spinner::SetPosition(int position) {
  const int dir = last_ >= first_ ? 1 : -1;
  value_ = Clamp(first_ + dir * position);
}

// The sign of the click and the sign of the range multiply: on the interval spinner +1 gives 3000
// - 10 = 2990. A direction of 0 counts as -1. A value off the step grid still ends exactly on an
// end: 505 goes to 495, clamped to 500.
void Spinner::Step(int direction) {
  const int dir = last_ >= first_ ? 1 : -1;
  value_ = Clamp(value_ + (direction > 0 ? 1 : -1) * dir * step_);
}

Spinner MakeDepthSpinner(int16_t depth) { return Spinner(kDepthMin, kDepthMax, kDepthStep, kDepthMin, depth); }
Spinner MakeIntervalSpinner(int16_t interval) {
  return Spinner(kIntervalMax, kIntervalMin, kIntervalStep, kIntervalMin, interval);
}
Spinner MakeDivePaceSpinner(int16_t pace) { return Spinner(kDivePaceMin, kDivePaceMax, 1, kDivePaceDefault, pace); }

// ---- Saving -----------------------------------------------------------------------------------

std::string_view KeyNameUtf8(SettingId key) {
  // Indexed by the number of the SettingId, so the order must follow that enum. A missing entry
  // would still compile and give an empty name.
  static constexpr std::array<std::string_view, kSettingKeys.size()> kNames = {
      "選択", "選択方法", "自己相似性", "自己相似性区分", "ｲﾝﾀｰﾊﾞﾙ", "BGM区分", "BGMﾘﾋﾟｰﾄ", "BGMﾌｧｲﾙ", "ダイブ", "ダイブ速度"};
  return kNames[static_cast<size_t>(key)];
}

std::string_view FieldName(SettingId key) {
  static constexpr std::array<std::string_view, kSettingKeys.size()> kNames = {
      "PresetIndex", "SelectionMode", "Depth",   "DepthRandom", "CycleInterval",
      "BgmKind",     "BgmRepeat",     "BgmFile", "Dive",        "DivePace"};
  return kNames[static_cast<size_t>(key)];
}

SaveReport SaveSettings(Settings& settings, const DialogValues& controls, IniStore& ini, const std::string& iniPath) {
  SaveReport report;
  const std::string section(kSettingsSection);
  // The value is built inside the guard too, so an error while forming it marks the key as failed
  // just as a refused write does, and the keys after it still get their turn.
  auto write = [&](SettingId key, const std::function<std::string()>& value) {
    const bool clean = SkipOnError([&] { ini.WriteIniString(section, std::string(SettingKeyName(key)), value(), iniPath); });
    if (!clean) report.failed.push_back(key);
  };
  write(SettingId::PresetIndex, [&] { return FormatSigned(settings.PresetIndex); });
  write(SettingId::SelectionMode, [&] { return FormatSigned(settings.SelectionMode); });
  // A stored depth outside the range is replaced here even if the user touched nothing: 300 left
  // the spinner at 1, so 1 is written.
  write(SettingId::Depth, [&] { return FormatSigned(controls.depthSpinner); });
  write(SettingId::DepthRandom, [&] { return FormatSigned(settings.DepthRandom); });
  write(SettingId::CycleInterval, [&] { return FormatSigned(controls.intervalSpinner); });
  write(SettingId::BgmKind, [&] { return FormatSigned(settings.BgmKind); });
  // Must come before the write below, which reads the new value. Repeating it for a second file is
  // harmless: the same text gives the same number, and an out-of-range one keeps what the first
  // pass kept.
  settings.BgmRepeat = RecomputeBgmRepeat(controls.repeatText, settings.BgmRepeat);
  write(SettingId::BgmRepeat, [&] { return FormatSigned(settings.BgmRepeat); });
  write(SettingId::BgmFile, [&] {
    std::optional<std::string> stored = ini.PathToIni(settings.BgmFile);
    if (!stored) Raise(ErrorKind::InvalidCall, "the ini file cannot hold the music path");
    return *stored;
  });
  write(SettingId::Dive, [&] { return FormatSigned(settings.Dive); });
  write(SettingId::DivePace, [&] { return FormatSigned(controls.divePaceSpinner); });
  return report;
}

SettingsSaveResult SaveSettingsWhereAllowed(Settings& settings, const DialogValues& controls, IniStore& ini,
                                            const SettingsLocations& where) {
  SettingsSaveResult result;
  // Stays false when the path is empty or the check throws, so SaveTargets then sees no per-user
  // file.
  bool perUserExists = false;
  SkipOnError([&] { perUserExists = !where.perUser.empty() && ini.FileExists(where.perUser); });
  for (const SaveTarget& target : SaveTargets(where, perUserExists)) {
    // A folder that cannot be made shows itself in the writes that follow.
    if (!target.folderToMake.empty()) SkipOnError([&] { ini.MakeFolder(target.folderToMake); });
    result.triedFiles.push_back(target.path);
    // Each file gets the full set of keys, not just those the previous file refused. Keys an
    // earlier file did accept stay written there, and its report is overwritten by this one.
    result.lastReport = SaveSettings(settings, controls, ini, target.path);
    if (result.lastReport.ok()) break;
  }
  return result;
}

// ---- Geometry and paint -----------------------------------------------------------------------

Point PlaceWindow(int screenWidth, int screenHeight, int windowWidth, int windowHeight) {
  // Integer division that drops the remainder (towards zero), also for a window larger than the screen.
  return Point{(screenWidth - windowWidth) / 2, (screenHeight - windowHeight) / 3};
}

int ScaleForDpi(int value, int dpi) {
  const long long num = static_cast<long long>(value) * dpi;
  // The half is added to the magnitude, as division drops the remainder towards zero. 2 at 120
  // DPI: (240 + 48) / 96 = 3, and -2 gives -3; adding 48 to -240 directly would give -2.
  const long long half = kLayoutDpi / 2;
  return static_cast<int>(num >= 0 ? (num + half) / kLayoutDpi : -((-num + half) / kLayoutDpi));
}

std::vector<Rgb> GradientRows(int height) {
  std::vector<Rgb> rows;
  if (height <= 0) return rows;
  // y / k runs from 0 to 3.142 down the panel, so brightness rises to the middle and falls again.
  // For height 100, row 50 is RGB(220, 220, 250) and rows 0 and 100 are RGB(0, 0, 30). A height of
  // 0 would make k zero, hence the return above.
  const double k = height / kGradientHalfTurn;
  rows.reserve(static_cast<size_t>(height) + 1);
  for (int y = 0; y <= height; ++y) {
    const auto c = static_cast<int>(RoundHalfEven(std::fabs(std::sin(y / k)) * kGradientPeak));
    rows.push_back(Rgb{static_cast<uint8_t>(c), static_cast<uint8_t>(c), static_cast<uint8_t>(c + kGradientBlueLift)});
  }
  return rows;
}

bool IsOpenableWebAddress(std::string_view address) {
  auto startsWithNoCase = [&](std::string_view prefix) {
    if (address.size() <= prefix.size()) return false;  // something must follow the scheme
    for (size_t i = 0; i < prefix.size(); ++i) {
      char c = address[i];
      // Folds ASCII letters of the address only, so the prefixes passed in must be lower case.
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != prefix[i]) return false;
    }
    return true;
  };
  if (!startsWithNoCase("http://") && !startsWithNoCase("https://")) return false;
  for (const char ch : address) {
    // Where char is signed, bytes from 0x80 up would be negative and fall under the 0x20 test; as
    // unsigned they pass.
    const auto u = static_cast<unsigned char>(ch);
    if (u <= 0x20 || u == 0x7f) return false;
  }
  return true;
}

}  // namespace tavrin::dialog
