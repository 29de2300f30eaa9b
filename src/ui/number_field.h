// Editing a field of an alignment screen as a number between limits.
#pragma once

#include <cstdint>

#include "base/text.h"
#include "screen/keyboard.h"
#include "ui/field_table.h"

// Edits field i (when it is selectable) with the prompt "Use UP / DOWN
// Arrows To Adjust Value."; key receives the key that ended the edit. A
// changed text that is a number within min..max, while accept holds, becomes
// the field's value (three characters, right-aligned), its low byte goes to
// byteValue and the level bar marker (row barRow) follows it. Anything else
// typed beeps, gives KeyNone and leaves the field as it was; a number out of
// range also turns accept off, so that later typed changes are refused until
// the caller sets it again. The field's value is redrawn in every case.
// "Use UP / DOWN Arrows To Adjust Value.": the prompt of EditNumberField.
constexpr PromptNumber kAdjustValuePrompt{6};

// A row of an alignment screen's field table: a blank value typed into in
// capitals, with the prompt of EditNumberField; TextId::none is no label
// (BlankText). access and layout as in FieldRecord.
constexpr FieldRecord NumberField(TextId label, int column, int row, uint8_t layout, uint8_t access) {
  FieldRecord f;
  f.Label = LabelText::Blank();
  f.LabelId = label;
  f.Column = column;
  f.Row = row;
  f.Value = ValueText::Blank();
  f.Access = access;
  f.UpperCase = true;
  f.TypeIn = true;
  f.Layout = layout;
  f.Prompt = kAdjustValuePrompt;
  return f;
}

void EditNumberField(FieldTable& table, int i, int min, int max, uint8_t& byteValue, KeyCode& key, bool& accept,
                     int barRow);

// A decimal number, with optional blanks around it and an optional sign,
// within the 16-bit range; false for anything else (an empty text included).
bool ParseDecimal(std::string_view text, int& n);
