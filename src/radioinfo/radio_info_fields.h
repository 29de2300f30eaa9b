// What the two radio information screens share: their key bar, help topic,
// heading field and the redraw of a field whose value changed.
#pragma once

#include "help/help_topics.h"
#include "ui/field_table.h"
#include "ui/menu_bar_numbers.h"
#include "ui/number_field.h"

// A field of the radio information screens: a blank value typed in capitals,
// with the adjust prompt; access and layout as in FieldRecord.
// TextId::none is no label (BlankText).
constexpr FieldRecord InfoField(TextId label, int column, int row, uint8_t layout, uint8_t access, bool typeIn) {
  FieldRecord f;
  f.Label = LabelText::Blank();
  f.LabelId = label;
  f.Column = column;
  f.Row = row;
  f.Value = ValueText::Blank();
  f.Access = access;
  f.UpperCase = true;
  f.TypeIn = typeIn;
  f.Layout = layout;
  f.Prompt = kAdjustValuePrompt;
  return f;
}

// The underlined "RADIO INFORMATION" heading both screens put first.
constexpr FieldRecord kRadioInfoHeading = InfoField(TextId::field_radio_information, 24, 3, 2, 1, true);

// Draws field i's value afresh, first blanking the cells of what was shown
// there before (a value of another length starts or ends elsewhere).
void RedrawFieldValue(const FieldTable& table, int i, const FieldRecord& shownBefore);
