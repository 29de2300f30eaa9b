/*
 * Turns the reports of the radio link and the service record into screen output. Passing news goes
 * to the status line, bus recovery to the prompt line, and what needs an answer or must not be
 * overlooked to a popup box. The status and prompt reports leave the work area selected, so a
 * screen can go on writing there after an exchange. The box reports return only when a key has
 * answered, or at once when the program is ending.
 */
#include "ui/screen_reporters.h"

#include <cstdio>
#include <string>

#include "files/model_definitions.h"
#include "files/texts.h"
#include "screen/color_scheme.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "radiolink/bus_transaction.h"
#include "radiolink/radio_screen_visit.h"
#include "ui/link_messages.h"
#include "ui/menu_bars.h"
#include "ui/message_tables.h"
#include "ui/popups.h"
#include "ui/status_prompt.h"

namespace {

constexpr StatusNumber kAccessingStatus{1};
constexpr StatusNumber kRadioAnsweredStatus{33};
constexpr StatusNumber kNoRadioAnswerStatus{34};

}  // namespace

void ScreenReporter::ExchangeStarted() { ShowStatus(Blink::Yes, ClearAfter::No, kAccessingStatus); }

// A good end draws the empty status, so the next ExchangeStarted no longer repeats the last number
// and is drawn again. Failures are shown as line texts, which are redrawn even when they follow
// one another.
void ScreenReporter::ExchangeEnded(BusStatus status) {
  switch (status) {
    case BusOk:
      ShowStatus(Blink::No, ClearAfter::No, kNoStatus);
      break;
    case BusCancelled:
      ShowStatusLines(Say(TextId::access_cancelled), "", Blink::No, ClearAfter::No);
      break;
    case BusNotIdentified:
      ShowStatusLines(Say(TextId::line_reconnected_1), Say(TextId::line_reconnected_2), Blink::Yes,
                      ClearAfter::No);
      break;
    default:
      ShowStatusLines(Say(TextId::bus_error), BusErrorText(status), Blink::Yes, ClearAfter::No);
      break;
  }
}

void ScreenReporter::PortProblem(const std::string& device, const std::string& cause) {
  ShowStatusLines(device, cause, Blink::Yes, ClearAfter::No);
}

void ScreenReporter::BusRecoveryBegun() {
  gMessageLines.PromptLine1 = Say(TextId::bus_recovery);
  gMessageLines.PromptLine2 = "";
  ShowPrompt(kPromptAsLeft);
  Beep();
}

// Clears the prompt; the texts shown before the recovery were overwritten and do not come back.
void ScreenReporter::BusRecoveryEnded() { ShowPrompt(kNoPrompt); }

// The message as ever; when the device could not be used, its free second
// line names the port and device (PC CONFIG shows why beside the port).
void ScreenReporter::CommunicationsTested(bool answered, const std::string& device) {
  if (answered) {
    ShowStatus(Blink::No, ClearAfter::No, kRadioAnsweredStatus);
  } else if (!device.empty()) {
    // The leading blank and at most 36 characters of the name make 37 at most.
    ShowStatusLines(LineText(::StatusMessage(kNoRadioAnswerStatus).Line1), LineText(" " + device.substr(0, 36)),
                    Blink::No, ClearAfter::No);
  } else {
    ShowStatus(Blink::No, ClearAfter::No, kNoRadioAnswerStatus);
  }
}

void ScreenReporter::Notice(LinkNotice notice) {
  const NoticeShown& n = NoticeShownFor(notice);
  if (n.beep == Beeps::Yes) Beep();
  // These texts are set first and shown as left; the call returns at once and the area is cleared
  // about two seconds later, so clearAfter plays no part here. The other notices follow
  // clearAfter, which can hold the caller for the two seconds.
  if (n.holds == Holds::UntilNext) {
    gMessageLines.StatusLine1 = Say(n.line1);
    gMessageLines.StatusLine2 = Say(n.line2);
    ShowStatusClearingLater(n.blink, kStatusAsLeft);
    return;
  }
  ShowStatusLines(Say(n.line1), Say(n.line2), n.blink, n.clearAfter);
}

void ScreenReporter::ModelNotFound(const std::string& why1, const std::string& why2) {
  ShowStatusLines(why1, why2, Blink::Yes, ClearAfter::No);
}

Answer ScreenReporter::Ask(const Question& question) {
  const std::array<LineText, 4> lines = QuestionLines(question);
  const KeyCode key = ShowPopup(lines[0], lines[1], lines[2], lines[3], QuestionChoices(question.kind));
  // Anything but F2 counts as Quit, including the KeyLeave returned without a box while the
  // program is ending.
  return key == KeyF2 ? Answer::Continue : Answer::Quit;
}

void ScreenReporter::RadioIdentified() { ShowModelLine(); }

namespace {

// The transmitter line of the screens that key: column 20 of work-area row 14.
constexpr int kTransmitterLineColumn = 20, kTransmitterLineRow = 14;
// Colour 15 plus 16, the same 16 that DrawStatus adds to make a message blink.
constexpr int kBlinkingBrightWhite = 31;

void WriteFrequencyTail(std::optional<double> mhz) {
  // Set before the test for a frequency, so that the blinking colour ends with the words before it
  // even when there is no tail to write.
  SetColors(gColors.NormalColor, gColors.BackgroundColor);
  if (!mhz) return;
  char text[32];
  // Four decimals in all cases: 155.5 is written as 155.5000.
  std::snprintf(text, sizeof text, "%3.4f", *mhz);
  WriteText(std::string(Say(TextId::test_frequency)) + text + " MHz");
}

}  // namespace

// The tail goes on from where the cursor stands after the text, so nothing may move the cursor
// between the two writes.
void ScreenReporter::TransmitterKeyed(std::optional<double> mhz) {
  SelectRegion(WorkRegion);
  MoveCursor(kTransmitterLineColumn, kTransmitterLineRow);
  SetColors(kBlinkingBrightWhite, gColors.BackgroundColor);
  WriteText(Say(TextId::transmitter_on));
  WriteFrequencyTail(mhz);
}

// In the colours in use, as the line was always written.
void ScreenReporter::TransmitterDekeyed(std::optional<double> mhz) {
  SelectRegion(WorkRegion);
  MoveCursor(kTransmitterLineColumn, kTransmitterLineRow);
  WriteText(Say(TextId::transmitter_off));
  WriteFrequencyTail(mhz);
}

void ScreenReporter::ExchangeTraced(uint16_t opcode, const RadioLinkState& link) {
  SelectRegion(ModelLineRegion);
  MoveCursor(1, 1);
  // Both forms of each field have the same length, and the opcode is padded to 10 characters, so a
  // new trace covers the last one exactly without clearing the line: 49 columns in all.
  WriteText(link.HighSpeedActive ? "Baud=7600 " : "Baud=952  ");
  WriteText(link.StopSent ? " Stop=Y " : " Stop=N ");
  WriteText(link.TuneActive ? " Tune=Y " : " Tune=N ");
  WriteText(link.RxTestActive ? " RxT0=Y " : " RxT0=N ");
  WriteText("Op=");
  char number[16];
  std::snprintf(number, sizeof number, "%10u", static_cast<unsigned>(opcode));
  WriteText(number);
  WriteText("  ");
  SelectRegion(WorkRegion);
}

namespace {

// A reason too long for the line loses its parenthesis before its words;
// lead is the status line's indent ("" in a box, which centres it).
LineText NotKeptReason(const std::string& why, const char* lead) {
  constexpr size_t kRoom = 37;
  std::string reason = lead + why;
  // Only a reason over 37 characters is cut, the lead included. With 45 characters and the
  // parenthesis after 30, 30 remain; if it comes after 39, the next line still cuts to 37.
  if (const size_t aside = reason.find(" ("); reason.size() > kRoom && aside != std::string::npos) reason.resize(aside);
  if (reason.size() > kRoom) reason.resize(kRoom);
  return LineText(reason);
}

}  // namespace

void ScreenReporter::RecordNotKept(const std::string& why) {
  ShowStatusLines(Say(TextId::record_not_kept), NotKeptReason(why, " "), Blink::Yes, ClearAfter::No);
}

void ScreenReporter::RecordNotKeptAsIdentified(const std::string& why) {
  if (CurrentRadioVisit() != nullptr) {
    RecordNotKept(why);
    return;
  }
  // Unlike the status line above, this waits for F2 before the caller goes on.
  ShowPopup(Say(TextId::record_not_kept), NotKeptReason(why, ""), "", "", PopupContinue);
}

void ScreenReporter::ShopRecordOffline(const LineText& line1, const LineText& line2) {
  ShowStatusLines(line1, line2, Blink::No, ClearAfter::No);
}

// A box, since the menu the radio was identified for takes the status lines.
void ScreenReporter::LastVisit(const LineText& when, const LineText& what) {
  // An empty what makes the box one row lower, 5 inside instead of 6.
  ShowPopup(Say(TextId::last_visit), when, what, "", PopupContinue);
}

void ScreenReporter::WriteInterrupted(const LineText& line1, const LineText& line2, const LineText& line3,
                                      const LineText& line4) {
  ShowPopup(line1, line2, line3, line4, PopupContinue);
}

// False on F10 and also when the program is ending, so a caller that asks again while this is true
// stops then too.
bool AskForDataDisk() {
  return ShowPopup(Say(TextId::mdf_missing_1), Say(TextId::mdf_missing_2), Say(TextId::mdf_missing_3),
                   Say(TextId::press_f2_continue), PopupContinueOrAbort) == KeyF2;
}
