/*
 * Prints the heading of a report from the model's description, the radio's readout and the
 * platform's date and time. BuildHeaderTexts gathers the strings that depend on the model, then
 * PrintPageHeader writes each line from left to right, tabbing to its right-hand text. Printer
 * errors are not tested here, because PrintChar drops output once PrintError is set.
 */
#include <algorithm>
#include <cstdio>
#include <string>

#include "files/model_identity.h"
#include "files/model_info.h"
#include "files/texts.h"
#include "help/printing.h"
#include "platform/platform.h"
#include "radiolink/radio_readout.h"

namespace {

constexpr std::string_view kProductTitle = "KESTAVIN Workshop Tuner Console";
constexpr size_t kDescriptionMax = 30, kTitleMax = 40;
constexpr size_t kVersionLabelWidth = 9, kRadioLabelWidth = 10;
// Separators run from column 3 to 79, and the right-hand texts end there too: a date such as "05
// Mar 24" fills 71 to 79, the time 75 to 79.
constexpr int kDateColumn = 71, kTimeColumn = 75, kRadioColumn = 56, kTitleColumn = 60;

// Two digits with a leading zero; of a longer number its last two.
std::string TwoDigits(int n) {
  char digits[3];
  std::snprintf(digits, sizeof digits, "%02d", ((n % 100) + 100) % 100);
  return digits;
}

// The names are one packed string, three characters a month, so March is cut from offset 6. An
// impossible month gives three blanks, which keeps the year in its column.
std::string_view MonthName(int month) {
  if (month < 1 || month > 12) return "   ";
  return Say(TextId::print_months).substr(static_cast<size_t>(3 * month - 3), 3);
}


struct HeaderTexts {
  std::string description, type, band, power;
};

// Without a model number only the description is filled. The first band flag found set wins, in
// the order tested; with none set the band stays empty.
HeaderTexts BuildHeaderTexts() {
  HeaderTexts h;
  h.description = std::string(gModel.ModelDescription.view().substr(0, kDescriptionMax));
  if (gModel.ModelNumberText.empty()) return h;
  const ModelInfoRecord& m = gModel.ModelInfo;
  h.type = Say(TextId::print_coded_squelch);
  if (m.LowBand != 0) {
    h.band = Say(TextId::print_low_band);
  } else if (m.HighBand != 0 || m.HighBand15 != 0 || m.HighBand16 != 0) {
    h.band = Say(TextId::print_high_band);
  } else if (m.Uhf != 0 || m.Uhf17 != 0) {
    h.band = "UHF";
  } else if (m.Band800 != 0) {
    h.band = Say(TextId::print_800_band);
  }
  h.power = std::to_string(m.RatedPower) + " W";
  return h;
}

// A labelled value, then the head tabbed to column for the right-hand text.
// The value comes from the radio or a file: a control byte in it is printed
// as a dot, never sent on as a printer command.
void PrintRadioLine(TextId label, std::string_view value, std::string_view right) {
  std::string left = PrintLabel(label, kRadioLabelWidth);
  // The test c > 0 keeps bytes above 0x7F, negative where char is signed, from counting as control
  // codes.
  for (char c : value) left += (c > 0 && c < 0x20) || c == 0x7F ? '.' : c;
  PrintText(left);
  PrintTab(kRadioColumn);
  PrintText(right);
}

}  // namespace

std::string PrintLabel(TextId label, size_t column) {
  std::string text(Say(label));
  // A label of 9 characters with column 9 is widened to 10, so it cannot touch its value.
  text.resize(std::max(column, text.size() + 1), ' ');
  return text;
}

void PrintPageHeader(std::string_view path, std::string_view title, bool withRadio) {
  title = title.substr(0, kTitleMax);
  gPrint.PrintColumn = 0;
  gPrint.PrintLineCount = 0;
  const HeaderTexts h = BuildHeaderTexts();
  const CalendarDate date = ThePlatform().Today();
  const TimeOfDay time = ThePlatform().Now();

  PrintNewLines(1);
  PrintText(kProductTitle);
  PrintTab(kDateColumn);
  PrintText(TwoDigits(date.day));
  PrintText(" " + std::string(MonthName(date.month)) + " ");
  PrintText(TwoDigits(date.year - 1900));
  PrintNewLines(1);

  PrintText(h.description);
  PrintTab(kTimeColumn);
  PrintText(TwoDigits(time.hour));
  PrintText(":");
  PrintText(TwoDigits(time.minute));
  PrintNewLines(1);

  PrintText(PrintLabel(TextId::print_version, kVersionLabelWidth));
  PrintText(gIdentity.VersionText);
  PrintSeparator();

  if (withRadio) {
    PrintRadioLine(TextId::print_model, gModel.ModelNumberText.view(), h.type);
    PrintNewLines(1);
    PrintRadioLine(TextId::print_serial, gRadioReadout.RadioSerialText.view(), h.band);
    PrintNewLines(1);
    PrintRadioLine(TextId::print_software, gRadioReadout.RadioSoftwareText.view(), h.power);
    PrintSeparator();
  }

  PrintText(path);
  PrintTab(withRadio ? kRadioColumn : kTitleColumn);
  PrintText(title);
  PrintSeparator();
}
