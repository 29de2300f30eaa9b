// Labelled values laid out in the work area, moving between the selectable
// ones, and the one-line editor that ends on a navigation or function key.
#pragma once

#include <cstdint>
#include <vector>

#include "base/text.h"
#include "ui/message_tables.h"
#include "files/texts.h"
#include "screen/keyboard.h"

struct FieldRecord {
  LabelText Label;  // shown when LabelId is none
  TextId LabelId = TextId::none;  // the label, in the configured language
  int Column = 1;  // of the label in the work area, from 1
  int Row = 1;
  ValueText Value;  // its length is the edit width
  uint8_t Access = 0;  // 0 selectable, 1 shown but skipped, 2 hidden
  bool UpperCase = false;
  bool TypeIn = false;  // false: typing refused, 8 and 2 step the value
  uint8_t Layout = 0;   // 0 value after label, 1 one row down, 2 under an underlined heading
  PromptNumber Prompt = kNoPrompt;
};

// Fields are numbered from 1: field i is table[i - 1].
using FieldTable = std::vector<FieldRecord>;

struct FieldEditState {
  PromptNumber LastFieldPrompt = kNoPrompt;
};
extern FieldEditState gFieldEdit;
void ResetFieldEditState();

// The label shown: LabelId's text, or Label where it has none.
LabelText FieldLabel(const FieldRecord& field);
void DrawFields(const FieldTable& table, int first, int last, bool valuesOnly);
// i becomes the next (previous) field with Access 0, wrapping around. The
// table must hold at least one selectable field.
void NextField(const FieldTable& table, int& i, int count);
void PreviousField(const FieldTable& table, int& i, int count);
// Where field i's value is drawn, in work-area coordinates.
void FieldValuePosition(const FieldRecord& field, int& x, int& y);
void EditField(const FieldTable& table, int i, KeyCode& key, ValueText& text);
// What a line edit takes: typed letters as they come or in capitals; typing,
// moving, inserting and deleting, or (typeIn false) only 8 and 2 stepping.
struct LineEditMode {
  bool upperCase = false;
  bool typeIn = false;
};
void LineEdit(Text<64>& text, LineEditMode mode, int width, int x, int y, KeyCode& key);
void DrawDotLeaders(const FieldTable& table, int first, int last);
void PadWithDots(Text<40>& result, const LabelText& text, int width);
