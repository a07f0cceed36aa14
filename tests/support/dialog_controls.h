#pragma once
// One row of the settings dialog's control table by id, for tests that check a control's place,
// text or shape. The dialog itself walks the whole table.
#include "settings_dialog/dialog_layout.h"

namespace tavrin::dialog {

// The row of one control (the first with that id and index); nullptr when there is none.
inline const ControlRow* FindControl(ControlId id, int index = 0) {
  for (const ControlRow& c : ControlTable()) {
    if (c.id == id && c.index == index) return &c;
  }
  return nullptr;
}

}  // namespace tavrin::dialog
