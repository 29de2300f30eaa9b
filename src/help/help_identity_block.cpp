/*
 * Draws the build's version and date and the identified radio's details over a help page. It
 * selects no region itself, so the caller must have the work area selected and the page's text
 * already drawn.
 */
#include <cstdio>
#include <string_view>

#include "files/model_identity.h"
#include "files/model_info.h"
#include "files/texts.h"
#include "help/help_viewer.h"
#include "radiolink/radio_readout.h"
#include "screen/text_screen.h"

namespace {

constexpr int kWorkWidth = 78;

// Writes at (column, row) of the work area, cut at its right edge: a long
// value would otherwise wrap over the help text of the next row.
void WriteAt(int column, int row, std::string_view text, int trailingSpaces) {
  std::string_view spaces = "                    ";
  Text<80> line(text);
  // The blanks wipe what the row held behind the value. They are added before the cut, so they
  // cannot wrap either: column 60 leaves 78 - 60 + 1 = 19 cells.
  line.Append(spaces.substr(0, static_cast<size_t>(trailingSpaces)));
  line.Truncate(static_cast<size_t>(kWorkWidth - column + 1));
  MoveCursor(column, row);
  WriteText(line);
}

Text<3> BandText(const ModelInfoRecord& m) {
  // The order decides when flags of several bands are set: UHF comes before VHF, then LOW, then
  // 800.
  if (m.Uhf != 0 || m.Uhf17 != 0) return "UHF";
  if (m.HighBand != 0 || m.HighBand15 != 0 || m.HighBand16 != 0) return "VHF";
  if (m.LowBand != 0) return "LOW";
  if (m.Band800 != 0) return "800";
  return Text<3>::Blank();
}

}  // namespace

void ShowIdentityBlock() {
  Text<3> panel = "   ";
  Text<3> band = Text<3>::Blank();
  // Without a model number, panel and band stay blank instead of showing the defaults in
  // ModelInfo, such as panel "000".
  if (!gModel.ModelNumberText.IsBlank()) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03u", static_cast<unsigned>(gModel.ModelInfo.PanelNumber));
    panel = digits;
    band = BandText(gModel.ModelInfo);
  }
  WriteAt(22, 6, gIdentity.VersionText.view(), 10);
  WriteAt(22, 7, gIdentity.BuildDate.view(), 9);
  WriteAt(60, 3, gModel.ModelNumberText.view(), 9);
  WriteAt(60, 4, gRadioReadout.RadioSerialText.view(), 9);
  WriteAt(60, 5, gRadioReadout.RadioSoftwareText.view(), 9);
  Text<18> panelLine(Say(TextId::help_panel));
  panelLine.Append(panel.view());
  WriteAt(45, 6, panelLine.view(), 0);
  WriteAt(60, 7, band.view(), 9);
}
