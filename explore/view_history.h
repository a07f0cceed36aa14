#pragma once
// The history of explored views: every view the show draws is kept as a view file in a folder
// the front end names (%APPDATA%\Tavrin\views on Windows, $XDG_DATA_HOME/tavrin/views on Linux),
// the newest kViewHistoryKept only. File names sort by time, then by a sequence number within the
// same second, so the oldest are the first in name order.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavrin {

inline constexpr size_t kViewHistoryKept = 200;

// "view-YYYYMMDD-HHMMSS-NNNN.json" for a time in seconds since 1970 (UTC) and a sequence number
// (its last four digits).
std::string ViewHistoryName(int64_t unixSeconds, uint32_t sequence);
// Whether a file name is one ViewHistoryName gives (other files of the folder are never touched).
bool IsViewHistoryName(const std::string& name);
// The names to remove so that `keep` history names remain: the oldest, in name order. Names that
// are not history names are ignored.
std::vector<std::string> ViewHistoryExcess(std::vector<std::string> names, size_t keep);

// Writes `json` as a new history file in `folder` (made when missing), then removes the oldest
// history files beyond `keep`. Returns the path written, or nothing when the folder or file could
// not be made (nothing else is changed then). A failed removal is left for the next call.
std::optional<std::filesystem::path> KeepViewInHistory(const std::filesystem::path& folder, const std::string& json,
                                                       int64_t unixSeconds, uint32_t sequence,
                                                       size_t keep = kViewHistoryKept);

}  // namespace tavrin
