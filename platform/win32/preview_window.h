#pragma once
// The preview window Tavrin_R inside the preview box of the display settings. The live preview
// (platform/win32/show/preview_show.h) draws the show into it; without one it shows a still
// picture.
#include <windows.h>

#include <functional>

namespace tavrin::win32 {

inline constexpr int kPreviewPictureWidth = 152;
inline constexpr int kPreviewPictureHeight = 112;

// Makes the preview a child of `parent` at (0, 0) with the parent's size and shows it. The
// process is meant to live exactly as long as the window: destroying it (with its parent, say)
// posts the quit message. Returns false, creating nothing, when `parent` is no window (a missing
// or unreadable handle, or one whose window is already gone): a preview there could never be
// seen nor ever be closed.
bool StartPreviewWindow(HINSTANCE instance, HWND parent);

// The preview window made by StartPreviewWindow still exists.
bool PreviewWindowAlive();
// The preview window made by StartPreviewWindow (null when there is none).
HWND PreviewWindow();

// While the live preview runs: what paints the window (instead of the still picture), and what
// runs when the window is destroyed (instead of posting the quit message). Empty functions put
// the still picture and the quit message back.
void SetPreviewPainter(std::function<void(HDC dc, const RECT& area)> paint);
void SetPreviewDestroyHandler(std::function<void()> destroyed);

}  // namespace tavrin::win32
