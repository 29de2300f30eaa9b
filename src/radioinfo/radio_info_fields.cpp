/*
 * Repaints one value: the old record tells which cells to blank, the table supplies the new text.
 */
#include "radioinfo/radio_info_fields.h"

#include <string>

#include "screen/text_screen.h"

void RedrawFieldValue(const FieldTable& table, int i, const FieldRecord& shownBefore) {
  int x = 0, y = 0;
  FieldValuePosition(shownBefore, x, y);
  SetColorsNormal();
  MoveCursor(x, y);
  WriteText(std::string(shownBefore.Value.size(), ' '));
  DrawFields(table, i, i, true);
}
