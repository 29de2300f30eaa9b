#include "screen/keyboard.h"

#include <algorithm>

#include "platform/pc_scan_codes.h"
#include "platform/platform.h"
#include "screen/text_screen.h"

KeyboardState gKeyboard;

void ResetKeyboardState() { gKeyboard = KeyboardState{}; }

namespace {

// Short enough that the transmit countdown steps well inside its one-second
// bound; other modes need no slices but take them anyway, as sleeps.
constexpr int kIdleSliceMs = 500;
// The most between two steps of the transmit countdown: well inside the
// second after which the clock's hundredths come round again, which a step
// must not miss.
constexpr int kCountdownStepMs = 500;

constexpr uint8_t kEsc = 27, kEnter = 13, kTab = 9, kCtrlQ = 17;

enum class Decode { Accepted, Refused, EndsUnread };

Decode DecodeExtended(uint8_t scan, int mode, KeyCode& key) {
  auto take = [&key](KeyCode k) { key = k; return Decode::Accepted; };
  switch (mode) {
    case ArrowKeysMode:
    case ArrowsOrAnyKeyMode:
      switch (scan) {
        case PcScan::kUp: return take(KeyUp);
        case PcScan::kDown: return take(KeyDown);
        case PcScan::kLeft: return take(KeyLeft);
        case PcScan::kRight: return take(KeyRight);
        default: return Decode::Refused;
      }
    case NavigationMode:
    case TimedNavigationMode:
      if (scan >= PcScan::kF1 && scan <= PcScan::kF10) return take(static_cast<KeyCode>(KeyF1 + (scan - PcScan::kF1)));
      switch (scan) {
        case PcScan::kUpAlternate: return take(KeyUp);
        case PcScan::kDownAlternate: return take(KeyDown);
        case PcScan::kEscapeAlternate: return take(KeyEscape);
        case PcScan::kUp: return take(KeyUp);
        case PcScan::kPageUp: return take(KeyPageUp);
        case PcScan::kDown: return take(KeyDown);
        case PcScan::kPageDown: return take(KeyPageDown);
        case PcScan::kShiftF1: return take(KeyShiftF1);
        case PcScan::kLeft: return take(KeyLeft);
        case PcScan::kRight: return take(KeyRight);
        case PcScan::kShiftTab: return take(KeyShiftTab);
        case PcScan::kShiftF10: return take(KeyShiftF10);
        default: return Decode::Refused;
      }
    case ChoiceKeysMode:
      if (scan == PcScan::kF1) return take(KeyF1);
      if (scan == PcScan::kF10) return take(KeyF10);
      return Decode::Refused;
    default:
      return Decode::EndsUnread;
  }
}

Decode DecodeOrdinary(char raw, int mode, KeyCode& key) {
  auto take = [&key](KeyCode k) { key = k; return Decode::Accepted; };
  const auto c = static_cast<uint8_t>(UpperCaseLetter(raw));
  switch (mode) {
    case ArrowKeysMode:
      switch (c) {
        case kEsc: return take(KeyEscape);
        case '8': return take(KeyUp);
        case '2': return take(KeyDown);
        case '4': return take(KeyLeft);
        case '6': return take(KeyRight);
        default: return Decode::Refused;
      }
    case ChoiceKeysMode:
      return c == 'N' ? take(KeyN) : Decode::Refused;
    case NavigationMode:
    case TimedNavigationMode:
      switch (c) {
        case kEnter: return take(KeyEnter);
        case kEsc: return take(KeyEscape);
        case '8': return take(KeyStepUp);
        case '2': return take(KeyStepDown);
        case kTab: return take(KeyTab);
        case kCtrlQ: return take(KeyShiftF10);
        default: return Decode::Refused;
      }
    default:
      return Decode::EndsUnread;
  }
}

}  // namespace

int KeyWaitMs(bool countingDown) {
  int wait = kIdleSliceMs;
  // The next countdown step, and the time-out itself on time.
  if (countingDown) wait = std::clamp(gKeyboard.TxTimeLeft * 10, 10, kCountdownStepMs);
  // A status message waiting to be cleared is cleared on time.
  const int64_t untilClear = RunRegionClearWhenDue();
  return untilClear > 0 && untilClear < wait ? static_cast<int>(untilClear) : wait;
}

bool EndingProgram() { return gKeyboard.Terminating || ThePlatform().EndRequest() != 0; }

void TerminateProgram() {
  gKeyboard.Terminating = true;
  throw EndRequested{0};
}

void ReadKeyCode(KeyCode& key, int mode) {
  if (gKeyboard.Terminating) throw EndRequested{0};
  FlushKeyboard();
  for (;;) {
    if (mode == TimedNavigationMode && CountDownTxTime()) {
      key = KeyTimeout;
      return;
    }
    if (!KeyWaiting()) {
      ThePlatform().WaitForKey(KeyWaitMs(mode == TimedNavigationMode));
      continue;
    }
    uint8_t c = ReadRawChar();
    Decode result;
    if (c == 0 && KeyWaiting()) {
      c = ReadRawChar();
      result = DecodeExtended(c, mode, key);
    } else {
      result = DecodeOrdinary(static_cast<char>(c), mode, key);
    }
    if (result != Decode::Refused) return;
    Beep();
  }
}

void FlushKeyboard() {
  for (int i = 0; i < 15 && KeyWaiting(); ++i) ReadRawChar();
  gKeyboard.EscapeTyped = false;
}

bool EscapeTypedSinceKeyWait() {
  while (KeyWaiting()) {
    uint8_t c = ReadRawChar();
    // Esc, or its extended code.
    if (c == 0 && KeyWaiting()) c = ReadRawChar();
    if (c == kEsc) gKeyboard.EscapeTyped = true;
  }
  return gKeyboard.EscapeTyped;
}

bool KeyWaiting() {
  // Every wait for a key asks this first: after a "terminate" none goes on.
  if (gKeyboard.Terminating) throw EndRequested{0};
  RunRegionClearWhenDue();
  return ThePlatform().KeyReady();
}

uint8_t ReadRawChar() {
  Platform& platform = ThePlatform();
  // A blanking that waits for its time is done on time while this waits.
  for (int64_t left = RunRegionClearWhenDue(); left > 0 && !platform.KeyReady(); left = RunRegionClearWhenDue()) {
    platform.WaitForKey(static_cast<int>(left));
  }
  return platform.ReadChar();
}

char UpperCaseLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void Beep() { ThePlatform().Beep(); }
