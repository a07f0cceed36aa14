/*
 * Saves each view as a JSON file named by UTC time and sequence number, then prunes the folder.
 * HistoryFolderKeeper::Keep supplies the clock, text and sequence; KeepViewInHistory writes the
 * file, lists the folder and deletes what ViewHistoryExcess picks. Age is read from names alone,
 * so the fixed-width form ViewHistoryName prints and the one IsViewHistoryName checks must change
 * together.
 */
#include "explore/view_history.h"

#include "explore/view.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace tavrin {

namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian): the usual era arithmetic.
void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day) {
  // Counts from 0000-03-01, so a leap day falls at the end of a counted year. Day 0 becomes
  // 719468: era 4, doe 135080, yoe 369, doy 306, mp 10, which gives 1 January of 369 + 1600 + 1 =
  // 1970.
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

std::string ViewHistoryName(int64_t unixSeconds, uint32_t sequence) {
  // Rounds down for times before 1970: -1 gives day -1 and second 86399, where plain division
  // would give day 0 and a negative second.
  const int64_t days = (unixSeconds >= 0 ? unixSeconds : unixSeconds - 86399) / 86400;
  const int64_t secondOfDay = unixSeconds - days * 86400;
  int64_t year;
  unsigned month, day;
  CivilFromDays(days, year, month, day);
  // A fifth digit or a sign would break the name's fixed width, and pruning would then skip the
  // file.
  year = std::clamp<int64_t>(year, 0, 9999);
  char name[64];
  const int second = static_cast<int>(secondOfDay);  // 0 .. 86399
  std::snprintf(name, sizeof name, "view-%04d%02u%02u-%02d%02d%02d-%04u.json", static_cast<int>(year), month, day,
                second / 3600, second / 60 % 60, second % 60, sequence % 10000u);
  return name;
}

bool IsViewHistoryName(const std::string& name) {
  static const std::string form = "view-00000000-000000-0000.json";
  if (name.size() != form.size()) return false;
  for (size_t i = 0; i < form.size(); ++i) {
    const bool digit = name[i] >= '0' && name[i] <= '9';
    if (form[i] == '0' ? !digit : name[i] != form[i]) return false;
  }
  return true;
}

std::vector<std::string> ViewHistoryExcess(std::vector<std::string> names, size_t keep) {
  std::erase_if(names, [](const std::string& n) { return !IsViewHistoryName(n); });
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  // Also keeps the unsigned subtraction below from wrapping. With 203 names and keep 200, the
  // first 3 are returned.
  if (names.size() <= keep) return {};
  names.resize(names.size() - keep);
  return names;
}

std::optional<std::filesystem::path> KeepViewInHistory(const std::filesystem::path& folder, const std::string& json,
                                                       int64_t unixSeconds, uint32_t sequence, size_t keep) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!std::filesystem::is_directory(folder, ec)) return std::nullopt;
  const std::filesystem::path path = folder / ViewHistoryName(unixSeconds, sequence);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.is_open()) return std::nullopt;
    out << json;
    // Closing flushes the buffer, so a write that fails only at that point is still caught by the
    // test below and the partial file removed.
    out.close();
    if (!out) {
      std::filesystem::remove(path, ec);
      return std::nullopt;
    }
  }
  std::vector<std::string> names;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // As UTF-8: a narrow conversion of another file's name may fail on Windows; history names
    // are plain ASCII either way.
    const std::u8string name = it->path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  // The listing includes the file just written, so it counts toward keep.
  for (const std::string& old : ViewHistoryExcess(std::move(names), keep)) std::filesystem::remove(folder / old, ec);
  return path;
}

void HistoryFolderKeeper::Keep(const ExploreView& view) {
  last_.reset();
  try {
    const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch()).count();
    last_ = KeepViewInHistory(folder_, ViewToJson(view), now, sequence_++);
  } catch (const std::exception&) {
    // Out of memory for a path or the text: this view is not kept, the show goes on.
  }
}

}  // namespace tavrin
