#pragma once
// Xlib for this program's X files. X.h defines the macro None, which would turn the show seam's
// MessageIcon::None into a number in every core header read after it; nothing here needs it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#undef None
