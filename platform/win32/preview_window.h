#pragma once
// The preview window Tavrin_R: a still picture inside the preview box of the display settings.
#include <windows.h>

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

}  // namespace tavrin::win32
