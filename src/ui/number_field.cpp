/*
 * Takes the text typed into a field, turns it into a number and, when it is accepted, passes that
 * number to the byte, the level bar and the field's text together, so that the three agree.
 */
#include "ui/number_field.h"

#include "ui/level_bar.h"
#include "ui/value_adjust.h"

bool ParseDecimal(std::string_view text, int& n) {
  size_t begin = 0, end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  bool negative = false;
  if (begin < end && (text[begin] == '-' || text[begin] == '+')) {
    negative = text[begin] == '-';
    ++begin;
  }
  if (begin == end) return false;
  long value = 0;
  for (size_t i = begin; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
    // Checking inside the loop stops a long row of digits before value can overflow. 32768 passes
    // here because -32768 is valid; the test after the sign is applied turns away the positive
    // one.
    if (value > 32768) return false;
  }
  if (negative) value = -value;
  if (value > 32767) return false;
  n = static_cast<int>(value);
  return true;
}

void EditNumberField(FieldTable& table, int i, int min, int max, uint8_t& byteValue, KeyCode& key, bool& accept,
                     int barRow) {
  FieldRecord& field = table[static_cast<size_t>(i - 1)];
  field.Prompt = kAdjustValuePrompt;
  ValueText text = field.Value;
  if (field.Access == 0) EditField(table, i, key, text);
  if (!(text == field.Value)) {
    int n = 0;
    const bool isNumber = ParseDecimal(text.view(), n);
    if (isNumber && (n < min || n > max)) accept = false;
    if (accept && isNumber) {
      // Only the low eight bits are kept, so a negative number is stored in two's complement: -1
      // becomes 255.
      byteValue = static_cast<uint8_t>(n & 0xFF);
      DrawLevelBar(false, 25, barRow, min, max, n);
      field.Value = ThreeDigits(n);
    } else {
      Beep();
      key = KeyNone;
    }
  }
  DrawFields(table, i, i, true);
}
