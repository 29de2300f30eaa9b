/*
 * Draws labelled fields and edits one value at a time on a text screen. EditField shows the
 * field's prompt, works out where the value stands and passes a copy to LineEdit, which takes keys
 * until one ends the edit. The edited text and the ending key both go back to the caller, which
 * decides what they mean; the table itself is not changed here. gFieldEdit carries the last prompt
 * from one edit to the next.
 */
#include "ui/field_table.h"

#include <algorithm>
#include <string>

#include "platform/pc_scan_codes.h"
#include "platform/platform.h"
#include "screen/text_screen.h"
#include "ui/status_prompt.h"

FieldEditState gFieldEdit;

void ResetFieldEditState() { gFieldEdit = FieldEditState{}; }

namespace {

// The single horizontal line in the PC's character set; 196 does not fit a signed char, hence the
// cast.
constexpr char kHorizontalLine = static_cast<char>(196);

int LabelLength(const FieldRecord& f) { return static_cast<int>(FieldLabel(f).size()); }

}  // namespace

LabelText FieldLabel(const FieldRecord& f) { return f.LabelId != TextId::none ? LabelText(Say(f.LabelId)) : f.Label; }

// Layout 2 centres the value under its heading: column 10, a label of 8 and a value of 4 give x =
// 10 + 4 - 2 = 12, two rows down. Layout 1 starts it below the label's middle.
void FieldValuePosition(const FieldRecord& f, int& x, int& y) {
  const int l = LabelLength(f);
  const int v = static_cast<int>(f.Value.size());
  switch (f.Layout) {
    case 1: x = f.Column + l / 2; y = f.Row + 1; break;
    case 2: x = f.Column + l / 2 - std::max(1, v / 2); y = f.Row + 2; break;
    default: x = f.Column + l; y = f.Row; break;
  }
}

// first and last are both drawn, counted from 1. With valuesOnly the labels already on the screen
// are left alone.
void DrawFields(const FieldTable& table, int first, int last, bool valuesOnly) {
  for (int i = first; i <= last; ++i) {
    const FieldRecord& f = table[static_cast<size_t>(i - 1)];
    if (f.Access == 2 || f.Layout > 2) continue;
    if (!valuesOnly) {
      MoveCursor(f.Column, f.Row);
      SetColorsNormal();
      const LabelText label = FieldLabel(f);
      WriteText(label.view());
      if (f.Layout == 2) {
        MoveCursor(f.Column, f.Row + 1);
        WriteText(std::string(label.size(), kHorizontalLine));
      }
    }
    int x = 0, y = 0;
    FieldValuePosition(f, x, y);
    SetColorsHighlight();
    MoveCursor(x, y);
    WriteText(f.Value.view());
  }
  SetColorsNormal();
}

// Moves before it tests, so a selectable field is left too; if it is the only one, the loop comes
// round to it again. Without a selectable field it would not end.
void NextField(const FieldTable& table, int& i, int count) {
  do {
    if (++i > count) i = 1;
  } while (table[static_cast<size_t>(i - 1)].Access != 0);
}

void PreviousField(const FieldTable& table, int& i, int count) {
  do {
    if (--i < 1) i = count;
  } while (table[static_cast<size_t>(i - 1)].Access != 0);
}

void EditField(const FieldTable& table, int i, KeyCode& key, ValueText& text) {
  const FieldRecord& f = table[static_cast<size_t>(i - 1)];
  // An unchanged prompt is not shown again, except kPromptAsLeft, which goes to ShowPrompt each
  // time.
  if (f.Prompt == kPromptAsLeft || f.Prompt != gFieldEdit.LastFieldPrompt) {
    ShowPrompt(f.Prompt);
    gFieldEdit.LastFieldPrompt = f.Prompt;
  }
  Text<64> working(text.view());
  int x = 0, y = 0;
  FieldValuePosition(f, x, y);
  LineEdit(working, {.upperCase = f.UpperCase, .typeIn = f.TypeIn}, static_cast<int>(f.Value.size()), x, y, key);
  text = ValueText(working.view());
}

namespace {

// The editor's text as a plain string; positions count from 1 as the cursor does.
struct Editor {
  std::string s;
  int cur = 1;
  void DeleteAt(int pos) { if (pos >= 1 && pos <= static_cast<int>(s.size())) s.erase(static_cast<size_t>(pos - 1), 1); }
  // 64 is the capacity of the Text the result goes back into. pos may be one past the end, which
  // appends.
  void InsertAt(int pos, char c) {
    if (s.size() >= 64) return;
    s.insert(static_cast<size_t>(pos - 1), 1, c);
  }
};

void DrawEdit(const Editor& e, bool typeIn, int x, int y) {
  SetCursorVisible(false);
  SetColorsReverse();
  MoveCursor(x, y);
  WriteText(e.s);
  // cur counts from 1, so position 1 stands on x itself.
  MoveCursor(x + e.cur - 1, y);
  SetColorsNormal();
  if (typeIn) SetCursorVisible(true);
}

}  // namespace

// Edits text padded with blanks to width. Deleting and inserting are paired so that the length
// stays the same, and the padding is still there in the result.
void LineEdit(Text<64>& text, LineEditMode mode, int width, int x, int y, KeyCode& key) {
  const bool upperCase = mode.upperCase, typeIn = mode.typeIn;
  bool done = false;
  key = KeyNone;
  // Keys pressed before the edit began must not act on this field.
  FlushKeyboard();
  Editor e{text.str(), 1};
  while (static_cast<int>(e.s.size()) < width) e.s.push_back(' ');
  DrawEdit(e, typeIn, x, y);

  while (!done) {
    if (KeyWaiting()) {
      char c = static_cast<char>(ReadRawChar());
      if (upperCase) c = UpperCaseLetter(c);
      const int len = static_cast<int>(e.s.size());
      bool typed = false;
      if (c == 8) {
        if (e.cur > 1 && typeIn) {
          // The blank added at the end makes up for the deleted letter: "ABC " with the cursor on
          // C becomes "AC  " with the cursor on C.
          e.DeleteAt(e.cur - 1);
          e.s.push_back(' ');
          --e.cur;
        } else {
          Beep();
        }
      } else if ((c == '8' || c == '2') && !typeIn) {
        // In stepping mode the text stays as it is; the key tells the caller which way to step.
        key = c == '8' ? KeyStepUp : KeyStepDown;
        done = true;
      } else if (c == 0) {
        // A special key arrives as 0 followed by its scan code. The second byte must be read here,
        // or the next pass would take it for a typed letter.
        const uint8_t scan = ReadRawChar();
        switch (scan) {
          case PcScan::kInsert:
            if (e.cur < width && typeIn) {
              // Makes room by dropping the last letter: with width 4, "ABCD" and the cursor on B
              // become "A BC".
              if (len >= width) e.DeleteAt(width);
              e.InsertAt(e.cur, ' ');
            } else {
              Beep();
            }
            break;
          case PcScan::kDelete:
            if (len >= e.cur && typeIn) {
              e.DeleteAt(e.cur);
              e.s.push_back(' ');
            } else {
              Beep();
            }
            break;
          case PcScan::kLeft:
            if (e.cur > 1 && typeIn) --e.cur; else Beep();
            break;
          case PcScan::kRight:
            // The cursor may go one place past the text, where typing and deleting only beep.
            if (e.cur <= len && typeIn) ++e.cur; else Beep();
            break;
          case PcScan::kUp: key = KeyUp; done = true; break;
          case PcScan::kDown: key = KeyDown; done = true; break;
          case PcScan::kPageUp: key = KeyPageUp; done = true; break;
          case PcScan::kPageDown: key = KeyPageDown; done = true; break;
          case PcScan::kHome: key = KeyHome; done = true; break;
          case PcScan::kShiftF1: key = KeyShiftF1; done = true; break;
          case PcScan::kShiftTab: key = KeyShiftTab; done = true; break;
          case PcScan::kEnterAlternate: key = KeyEnter; done = true; break;
          default:
            if (scan >= PcScan::kF1 && scan <= PcScan::kF10) {
              // Relies on F1 to F10 being consecutive both as scan codes and as KeyCode values: F3
              // gives KeyF1 + 2.
              key = static_cast<KeyCode>(KeyF1 + (scan - PcScan::kF1));
              done = true;
            } else {
              Beep();
              key = KeyNone;
            }
        }
      } else if (c == 9 || c == 13 || c == 27) {
        key = c == 9 ? KeyTab : c == 13 ? KeyEnter : KeyEscape;
        done = true;
      } else {
        typed = true;
      }
      if (typed) {
        key = KeyNone;
        if (e.cur <= width && typeIn) {
          // Typing overwrites: the letter under the cursor goes before the new one takes its
          // place.
          if (len >= e.cur) e.DeleteAt(e.cur);
          e.InsertAt(e.cur, c);
          ++e.cur;
        } else {
          Beep();
        }
      }
      DrawEdit(e, typeIn, x, y);
    } else {
      // Nothing typed: sleep until a key comes, but wake in time for the
      // transmit countdown.
      ThePlatform().WaitForKey(KeyWaitMs(gKeyboard.TxTimerRunning));
    }
    // Checked on each pass, whether a key came or the wait ran out, so typing cannot hold off the
    // countdown.
    if (gKeyboard.TxTimerRunning) {
      const bool timedOut = CountDownTxTime();
      // Nobody keeps a transmitter keyed behind a screen that cannot be
      // seen, nor reaches F6 there: it is de-keyed at once.
      if (timedOut || ThePlatform().DisplayHidden()) {
        // Replaces an ending key read in the same pass, so the caller learns of the time-out or
        // hidden screen, not of an Enter.
        key = timedOut ? KeyTimeout : KeyDisplayHidden;
        done = true;
        StopTxTimer();
        DrawEdit(e, typeIn, x, y);
      }
    }
  }
  SetCursorVisible(false);
  // Keys typed after the ending one are dropped and do not reach the next field.
  FlushKeyboard();
  text = Text<64>(e.s);
}

// Puts dots over the leading blanks of a value: "   12" gets three. It has to follow DrawFields,
// which would write the blanks back over them.
void DrawDotLeaders(const FieldTable& table, int first, int last) {
  for (int i = first; i <= last; ++i) {
    const FieldRecord& f = table[static_cast<size_t>(i - 1)];
    if (f.Layout != 0 || f.Access == 2) continue;
    size_t n = 0;
    while (n < f.Value.size() && f.Value[n] == ' ') ++n;
    MoveCursor(f.Column + LabelLength(f), f.Row);
    WriteText(std::string(n, '.'));
  }
}

void PadWithDots(Text<40>& result, const LabelText& text, int width) {
  // The capacity test ends the padding when width is more than a label can hold. "Freq" with width
  // 7 becomes "Freq..."; a text already that long gets no dots.
  LabelText t = text;
  while (static_cast<int>(t.size()) < width && t.size() < LabelText::kCapacity) t.Append('.');
  result = Text<40>(t.view());
}
