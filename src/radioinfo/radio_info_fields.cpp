#include "radioinfo/radio_info_fields.h"

#include <string>

#include "screen/text_screen.h"

FieldRecord RadioInfoHeading() {
  FieldRecord f;
  f.Label = "RADIO INFORMATION";
  f.Column = 24;
  f.Row = 3;
  f.Layout = 2;
  f.Access = 1;
  f.TypeIn = true;
  f.UpperCase = true;
  f.Value = BlankText<16>();
  f.PromptNumber = kAdjustValuePrompt;
  return f;
}

void RedrawFieldValue(const FieldTable& table, int i, const FieldRecord& shownBefore) {
  int x = 0, y = 0;
  FieldValuePosition(shownBefore, x, y);
  SetColorsNormal();
  MoveCursor(x, y);
  WriteText(std::string(shownBefore.Value.size(), ' '));
  DrawFields(table, i, i, true);
}
