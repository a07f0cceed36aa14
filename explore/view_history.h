#pragma once
// The history of explored views: every view the show draws is kept as a view file in a folder
// the front end names (%APPDATA%\Tavrin\views on Windows, $XDG_DATA_HOME/tavrin/views on Linux),
// the newest kViewHistoryKept only. File names sort by time, then by a sequence number within the
// same second, so the oldest are the first in name order.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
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

struct ExploreView;

// Where the show hands each explored view it draws (the preview hands them nowhere).
class ViewKeeper {
 public:
  virtual ~ViewKeeper() = default;
  // Must not throw for a folder that cannot be written: losing a view never stops the show.
  virtual void Keep(const ExploreView& view) = 0;
};

// The history folder as a keeper: each view a new file named by the time it is kept, sequence
// numbers counting from 0 for this keeper.
class HistoryFolderKeeper : public ViewKeeper {
 public:
  explicit HistoryFolderKeeper(std::filesystem::path folder) : folder_(std::move(folder)) {}
  void Keep(const ExploreView& view) override;
  // The file the last Keep wrote; nothing before the first or after a failed one.
  const std::optional<std::filesystem::path>& LastWritten() const { return last_; }

 private:
  std::filesystem::path folder_;
  uint32_t sequence_ = 0;
  std::optional<std::filesystem::path> last_;
};

}  // namespace tavrin
