#include "errors/critical_error.h"
#include "files/texts.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/file_system.h"
#include "platform/platform.h"
#include "platform/serial_ports.h"
#include "screen/color_scheme.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "ui/popups.h"

CriticalErrorState gCriticalErrors;

void ResetCriticalErrorState() {
  gCriticalErrors = CriticalErrorState{};
  SetCriticalErrorHook(nullptr);
}

namespace {

// Lines of the box's interior by number.
enum BoxLine : int { kTitleLine = 1, kArrowLine = 2, kContactLine = 3, kCodeLine = 4, kLine6 = 6, kLine7 = 7,
                     kLine8 = 8, kKeysLine = 9 };

// The advice of the codes that may be retried: texts advice.CODE.LINE.
constexpr int kAdviceCodes[] = {19, 21, 25, 26, 27, 28};

// The text and its value, centred on interior column 26; a line without a
// value ends in BlankText, one blank cell.
void WriteBoxLine(int line, const std::string& text, const std::string& value = std::string(1, '\0')) {
  const std::string whole = text + value;
  MoveCursor(26 - static_cast<int>(whole.size()) / 2, line);
  WriteText(whole);
}

std::string RightAligned(unsigned value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<size_t>(width) - digits.size(), ' ');
  return digits;
}

void DrawBox(const ExtendedErrorInfo& e) {
  DrawPopupFrame(14, 9, 66, 20);
  SetColors(gColors.HighlightColor, 4);
  ClearRegion();
  WriteBoxLine(kTitleLine, std::string(Say(TextId::system_error_title)));
  WriteBoxLine(kArrowLine, "  <----------------------------------->  ");
  WriteBoxLine(kCodeLine, std::string(Say(TextId::error_code)), RightAligned(e.Code, 3));
  for (const int code : kAdviceCodes) {
    if (code != static_cast<int>(e.Code)) continue;
    WriteBoxLine(kLine6, std::string(Say(kAdviceLines[code][0])));
    WriteBoxLine(kLine7, std::string(Say(kAdviceLines[code][1])));
    WriteBoxLine(kLine8, std::string(Say(kAdviceLines[code][2])));
    WriteBoxLine(kKeysLine, std::string(Say(TextId::retry_or_abort)));
    gCriticalErrors.RetryAllowed = true;
    gCriticalErrors.FailAllowed = true;
    return;
  }
  if (e.Code == 31) WriteBoxLine(kTitleLine, std::string(Say(TextId::general_failure)));
  WriteBoxLine(kArrowLine, std::string(Say(TextId::record_the_code)));
  WriteBoxLine(kContactLine, std::string(Say(TextId::contact_services)));
  WriteBoxLine(kLine6, std::string(Say(TextId::error_class)), RightAligned(e.Class, 4));
  WriteBoxLine(kLine7, std::string(Say(TextId::recommended_action)), RightAligned(e.Action, 4));
  WriteBoxLine(kLine8, std::string(Say(TextId::error_locus)), RightAligned(e.Locus, 4));
  WriteBoxLine(kKeysLine, std::string(Say(TextId::return_to_dos)));
  gCriticalErrors.TerminateAllowed = true;
}

// The program ends by way of the radio screen's exit rules and the orderly
// shutdown, which put the radio, the serial ports and the terminal back; the
// caller of RunProgram names the error (SystemFailureText) on the terminal.
[[noreturn]] void EndProgram() {
  SelectRegion(WholeScreenRegion);
  SetColors(7, 0);
  ClearRegion();
  SetCursorVisible(true);
  TerminateProgram();
}

CriticalAnswer Hook(int dosCode, bool onPrinter) {
  return CriticalErrorHandler(dosCode, onPrinter) == AnswerRetry ? CriticalAnswer::Retry : CriticalAnswer::Fail;
}

}  // namespace

std::string SystemFailureText() {
  if (gCriticalErrors.CriticalErrorAnswer != AnswerTerminate) return "";
  const ExtendedErrorInfo& e = gCriticalErrors.ExtendedError;
  return SayUtf8(TextId::system_failure, {{"code", std::to_string(e.Code)},
                                          {"class", std::to_string(e.Class)},
                                          {"action", std::to_string(e.Action)},
                                          {"locus", std::to_string(e.Locus)}});
}

ExtendedErrorInfo ExtendedErrorFor(int dosCode, bool onPrinter) {
  // Classes: 2 temporary situation, 5 hardware failure, 11 media, 13 unknown.
  // Actions: 4 abort after clean-up, 7 retry after the user has acted.
  // Loci: 1 unknown, 2 block device, 4 character device.
  struct Row { int code; uint16_t errorClass, action; };
  static constexpr Row kTable[] = {
      {19, 11, 7}, {21, 5, 7}, {25, 11, 7}, {26, 11, 7}, {27, 11, 7}, {28, 2, 7},
      {29, 5, 4},  {30, 5, 4}, {31, 13, 4},
  };
  ExtendedErrorInfo e;
  e.Code = static_cast<uint16_t>(dosCode);
  e.Class = 13;
  e.Action = 4;
  for (const Row& r : kTable) {
    if (r.code == dosCode) {
      e.Class = r.errorClass;
      e.Action = r.action;
    }
  }
  e.Locus = onPrinter ? 4 : 2;
  return e;
}

CriticalErrorAnswerCode CriticalErrorHandler(int dosCode, bool onPrinter) {
  CriticalErrorState& s = gCriticalErrors;
  s.ExtendedError = ExtendedErrorFor(dosCode, onPrinter);
  s.RetryAllowed = s.FailAllowed = s.TerminateAllowed = false;
  s.CriticalErrorFailed = 0;
  // The interrupted code goes on drawing in its own colours afterwards.
  const TextScreenState found = gTextScreen;

  DrawBox(s.ExtendedError);
  SetColorsNormal();
  CriticalErrorAnswerCode answer = AnswerFail;
  for (bool answered = false; !answered;) {
    KeyCode key = KeyNone;
    ReadKeyCode(key, NavigationMode);
    if (key == KeyF2 && s.RetryAllowed) {
      answer = AnswerRetry;
      answered = true;
    } else if (key == KeyF10 && s.TerminateAllowed) {
      s.CriticalErrorAnswer = AnswerTerminate;
      EndProgram();
    } else if (key == KeyF10 && s.FailAllowed) {
      s.CriticalErrorFailed = 1;
      answer = AnswerFail;
      answered = true;
    } else {
      Beep();
    }
  }
  CloseSavedWindow(PopupSlot);
  RestoreAttributes(found);
  s.CriticalErrorAnswer = answer;
  return answer;
}

void InstallCriticalErrorHandler() { SetCriticalErrorHook(&Hook); }
