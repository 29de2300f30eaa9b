// Popup boxes: up to four centred lines in a red box over the middle of the
// screen, with a strip of key choices along its bottom edge. The box saves
// the screen under it and puts it back once the technician answers, and
// returns the key that answered. The same save and restore serves the
// critical-error box (popup slot) and the help viewer (help slot).
#pragma once

#include <array>
#include <cstdint>

#include "base/popup_type.h"
#include "base/text.h"
#include "screen/keyboard.h"
#include "platform/video_grid.h"
#include "screen/text_screen.h"
#include "ui/message_tables.h"

enum SaveSlotId : int { PopupSlot = 0, HelpSlot = 1 };

// One saved screen rectangle and what was in force when it was saved.
struct SaveSlot {
  static constexpr int kCapacity = 1200;
  int CursorRow = 0, CursorCol = 0;
  uint8_t CursorStart = 0, CursorEnd = 0;
  Region SavedRegion;
  int OriginCol = 0, OriginRow = 0;  // 0-based
  int Width = 0, Height = 0;
  std::array<Cell, kCapacity> Cells{};  // row by row
};

struct PopupState {
  std::array<SaveSlot, 2> Slots;
};
extern PopupState gPopups;
void ResetPopupState();

// Shows the four lines (cut to 40 characters) in a box of five to seven rows,
// waits for a key the type accepts (others beep and show status 7), and puts
// back the screen, the prompt line and an empty status line. The work area is
// selected afterwards. Returns the key that answered (KeyF2, KeyF10 or
// KeyShiftF10), or KeyLeave, with no box shown, on the way out of the
// program; CurrentKey is left as it was.
KeyCode ShowPopup(const LineText& line1, const LineText& line2, const LineText& line3, const LineText& line4,
                  PopupType popupType);
// ShowPopup with entry n of the popup message table (empty lines for a number
// outside 0..80), answering as ShowPopup does.
KeyCode ShowPopupMessage(PopupNumber n, PopupType popupType);
void GetPopupText(PopupNumber n, LineText& line1, LineText& line2, LineText& line3, LineText& line4);
// The transmit time-out box: entry 39, continue only.
void ShowTimeoutPopup();

// Rectangles are 0-based, left and top inclusive, right and bottom exclusive.
// Saves the rectangle in the popup slot and draws a single-line box in it;
// the inside becomes the CurrentRegion, cleared, with the cursor at its top left.
void DrawPopupFrame(int left, int top, int right, int bottom);
// Saves the rectangle (at most SaveSlot::kCapacity cells; any further cells
// are not saved and so not restored), makes it the CurrentRegion and blanks it
// in the CurrentAttribute, the cursor at its top left.
void OpenSavedWindow(SaveSlotId slot, int left, int top, int right, int bottom);
// Puts the saved cells back and restores the region and cursor position found
// on opening.
void CloseSavedWindow(SaveSlotId slot);
