#pragma once
// What the settings dialog decides, without a window: how values are shown, how the repeat box is
// read back, the option groups and spinners, the order and form in which the ten settings are
// written, the gradient of the two painted panels, where the window goes and how it scales.
// platform/win32/settings_dialog draws and wires it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "startup/settings.h"
#include "startup/settings_location.h"

namespace tavrin::dialog {

// ---- Texts ----------------------------------------------------------------------------------

// Depth and interval labels: plain decimal, no blanks ("10").
std::string FormatLabelNumber(long long value);

// The repeat box shows numbers with digit placeholders only: 0 is the empty text, others decimal.
std::string FormatRepeatText(long long value);

// The 21 entries of the repeat list: "" then "1" .. "20".
inline constexpr int kRepeatListLast = 20;
std::vector<std::string> RepeatListEntries();

// BgmRepeat read back from the repeat box's text: a number (blanks around allowed) rounded half to
// even; not a number (the empty text too) gives 0; a number outside the 16-bit range keeps previous.
int16_t RecomputeBgmRepeat(std::string_view comboText, int16_t previous);

// ---- Option groups and spinners ---------------------------------------------------------------

// A row of on/off marks of which at most one is on. A stored value outside 0..count-1 leaves all
// marks off until the user clicks one.
class OptionGroup {
 public:
  OptionGroup(int count, int storedValue) : count_(count), selected_(InRange(storedValue) ? storedValue : -1) {}
  int count() const { return count_; }
  int selected() const { return selected_; }  // -1 when none is on
  bool IsOn(int index) const { return index == selected_; }
  // Clicking item i turns it on and every other off (clicking the one that is on keeps it on).
  void Choose(int index) {
    if (InRange(index)) selected_ = index;
  }

 private:
  bool InRange(int v) const { return v >= 0 && v < count_; }
  int count_;
  int selected_;
};

// The random-depth and dive boxes: 0 off, 1 on; any other stored value shows no mark.
// A click flips 0 and 1; a click on another value turns the box on (the user sees an empty box and
// asks for it to be ticked).
struct CheckMark {
  int16_t value;
  bool IsOn() const { return value == 1; }
  void Flip() { value = (value == 1) ? 0 : 1; }
};

// A scroll-bar spinner between two ends. `first` is the value at the left/top end, `last` at the
// right/bottom end; either may be the larger one. A stored value outside the range leaves the
// spinner at `fallback` (the label beside it still shows the stored number).
class Spinner {
 public:
  Spinner(int first, int last, int step, int fallback, int storedValue);
  int value() const { return value_; }
  int first() const { return first_; }
  int last() const { return last_; }
  // Position along the bar: 0 at the first end, Span() at the last end.
  int Span() const;
  int Position() const;
  void SetPosition(int position);
  // One arrow or track click: towards the last end (+1) or the first end (-1), stopping at the ends.
  void Step(int direction);

 private:
  int Clamp(int v) const;
  int first_, last_, step_, value_;
};

inline constexpr int kDepthMin = 1, kDepthMax = 200, kDepthStep = 1;
inline constexpr int kIntervalMin = 500, kIntervalMax = 3000, kIntervalStep = 10;
Spinner MakeDepthSpinner(int16_t depth);        // 1 (left) .. 200 (right), step 1, else 1
Spinner MakeIntervalSpinner(int16_t interval);  // 3000 (top) .. 500 (bottom), step 10, else 500
// The dive's pace: 1 (slow, left) .. 9 (fast, right), step 1; a stored pace outside that range
// leaves the spinner at the default pace, 5.
inline constexpr int kDivePaceMin = 1, kDivePaceMax = 9, kDivePaceDefault = 5;
Spinner MakeDivePaceSpinner(int16_t pace);

// The dive is a show style of Explore: its box and its pace take clicks only while Explore is the
// chosen selection mode (they keep their values, and are saved, whatever the mode).
inline bool DiveControlsEnabled(int selectionMode) { return selectionMode == kModeExplore; }

// ---- Saving -----------------------------------------------------------------------------------

// The key's name as people read it (UTF-8), for messages; the file's own bytes are SettingKeyName.
std::string_view KeyNameUtf8(SettingId key);
// The field the key holds ("PresetIndex"), for readers without Japanese fonts.
std::string_view FieldName(SettingId key);

// What the controls hold when OK is pressed.
struct DialogValues {
  int depthSpinner = kDepthMin;        // the depth spinner's value
  int intervalSpinner = kIntervalMin;  // the interval spinner's value
  std::string repeatText;              // the repeat box's text
  int divePaceSpinner = kDivePaceDefault;  // the dive pace spinner's value
};

struct SaveReport {
  std::vector<SettingId> failed;  // keys whose write failed, in write order
  bool ok() const { return failed.empty(); }
};

// Writes the ten values in their fixed order, one WriteIniString call each. BgmRepeat is first
// recomputed from the repeat text (and stored back into `settings`); Depth, CycleInterval and
// DivePace come from the spinners and leave the record alone. Numbers are written with the sign position
// (" 10", "-1"). A write that fails (the store throws) is recorded and the next one is still made.
SaveReport SaveSettings(Settings& settings, const DialogValues& controls, IniStore& ini, const std::string& iniPath);

// What OK did: the files it wrote to, in order, and the keys the last of them refused.
struct SettingsSaveResult {
  std::vector<std::string> triedFiles;
  SaveReport lastReport;
  bool saved() const { return !triedFiles.empty() && lastReport.ok(); }  // the last file holds them all
};

// OK: SaveSettings to each file of SaveTargets (startup/settings_location.h) in turn, a missing
// per-user folder made first, until one file takes every key.
SettingsSaveResult SaveSettingsWhereAllowed(Settings& settings, const DialogValues& controls, IniStore& ini,
                                            const SettingsLocations& where);

// ---- Geometry and paint -----------------------------------------------------------------------

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// Top-left of the window: centred across, one third of the free height down (remainders dropped).
Point PlaceWindow(int screenWidth, int screenHeight, int windowWidth, int windowHeight);

// Layout pixels at 96 DPI to device pixels: value * dpi / 96, rounded half away from zero.
int ScaleForDpi(int value, int dpi);

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// Colours of rows 0..H of a gradient panel of inner height H: k = H / 3.142,
// c = |sin(y / k)| * 220 rounded half to even, RGB(c, c, c + 30). H + 1 entries.
inline constexpr double kGradientHalfTurn = 3.142;  // 3.142 exactly, not pi
inline constexpr double kGradientPeak = 220.0;
inline constexpr int kGradientBlueLift = 30;
std::vector<Rgb> GradientRows(int height);

// The web link opens only a plain http:// or https:// address with something after the scheme
// and no blanks or control characters.
bool IsOpenableWebAddress(std::string_view address);

}  // namespace tavrin::dialog
