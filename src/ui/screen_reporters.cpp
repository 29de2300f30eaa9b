#include "ui/screen_reporters.h"

#include <cstdio>
#include <string>

#include "files/model_definitions.h"
#include "files/texts.h"
#include "screen/color_scheme.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "ui/menu_bars.h"
#include "ui/message_tables.h"
#include "ui/popups.h"
#include "ui/status_prompt.h"

void ScreenReporter::StatusMessage(int n, bool blink, bool clearAfter) {
  ShowStatus(blink ? Blink::Yes : Blink::No, clearAfter ? ClearAfter::Pause : ClearAfter::No, n);
}

void ScreenReporter::StatusMessageWith(int n, const LineText& line2) {
  ShowStatusLines(LineText(::StatusMessage(n).Line1), line2, Blink::No, ClearAfter::No);
}

void ScreenReporter::StatusLines(const LineText& line1, const LineText& line2, bool blink, bool clearAfter) {
  ShowStatusLines(line1, line2, blink ? Blink::Yes : Blink::No, clearAfter ? ClearAfter::Pause : ClearAfter::No);
}

void ScreenReporter::StatusLinesClearingLater(const LineText& line1, const LineText& line2) {
  gMessageLines.StatusLine1 = line1;
  gMessageLines.StatusLine2 = line2;
  ShowStatusClearingLater(Blink::No, -1);
}

void ScreenReporter::PromptMessage(int n) { ShowPrompt(n); }

void ScreenReporter::PromptLines(const LineText& line1, const LineText& line2) {
  gMessageLines.PromptLine1 = line1;
  gMessageLines.PromptLine2 = line2;
  ShowPrompt(-1);
}

void ScreenReporter::Popup(const LineText& line1, const LineText& line2, const LineText& line3,
                           const LineText& line4, PopupType type) {
  ShowPopup(line1, line2, line3, line4, type);
}

void ScreenReporter::PopupMessage(int n, PopupType type) { ShowPopupMessage(n, type); }

void ScreenReporter::RadioIdentified() { ShowModelLine(); }

namespace {

constexpr int kTransmitterLineColumn = 20;
constexpr int kBlinkingBrightWhite = 31;

void WriteFrequencyTail(std::optional<double> mhz) {
  SetColors(gColors.NormalColor, gColors.BackgroundColor);
  if (!mhz) return;
  char text[32];
  std::snprintf(text, sizeof text, "%3.4f", *mhz);
  WriteText(std::string(Say(TextId::test_frequency)) + text + " MHz");
}

}  // namespace

void ScreenReporter::TransmitterKeyed(int row, std::optional<double> mhz) {
  SelectRegion(WorkRegion);
  MoveCursor(kTransmitterLineColumn, row);
  SetColors(kBlinkingBrightWhite, gColors.BackgroundColor);
  WriteText(Say(TextId::transmitter_on));
  WriteFrequencyTail(mhz);
}

// In the colours in use, as the line was always written.
void ScreenReporter::TransmitterDekeyed(int row, std::optional<double> mhz) {
  SelectRegion(WorkRegion);
  MoveCursor(kTransmitterLineColumn, row);
  WriteText(Say(TextId::transmitter_off));
  WriteFrequencyTail(mhz);
}

void ScreenReporter::ExchangeTraced(uint16_t opcode, const RadioLinkState& link) {
  SelectRegion(ModelLineRegion);
  MoveCursor(1, 1);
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

void ScreenReporter::RecordNotKept(const std::string& why) {
  // A reason too long for the line loses its parenthesis before its words.
  constexpr size_t kRoom = 37;
  std::string reason = " " + why;
  if (const size_t aside = reason.find(" ("); reason.size() > kRoom && aside != std::string::npos) reason.resize(aside);
  if (reason.size() > kRoom) reason.resize(kRoom);
  ShowStatusLines(Say(TextId::record_not_kept), LineText(reason), Blink::Yes, ClearAfter::No);
}

void ScreenReporter::ShopRecordOffline(const LineText& line1, const LineText& line2) {
  ShowStatusLines(line1, line2, Blink::No, ClearAfter::No);
}

// A box, since the menu the radio was identified for takes the status lines.
void ScreenReporter::LastVisit(const LineText& when, const LineText& what) {
  ShowPopup(Say(TextId::last_visit), when, what, "", PopupContinue);
}

void ScreenReporter::WriteInterrupted(const LineText& line1, const LineText& line2, const LineText& line3,
                                      const LineText& line4) {
  ShowPopup(line1, line2, line3, line4, PopupContinue);
}

bool AskForDataDisk() {
  ShowPopup(Say(TextId::mdf_missing_1), Say(TextId::mdf_missing_2), Say(TextId::mdf_missing_3), Say(TextId::press_f2_continue), PopupContinueOrAbort);
  return gKeyboard.CurrentKey == KeyF2;
}
