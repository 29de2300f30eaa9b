/*
 * Checks that ResetProgramState brings the process-wide globals back to their start values, so
 * that one run in a process does not see what another left. The first test changes several globals
 * together and the second changes one thing per case, for the most part through the operations
 * other folders call. Both reset before they change anything, so neither depends on which test ran
 * before it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/program.h"
#include "core/program_reset.h"
#include "files/configuration.h"
#include "files/data_file_location.h"
#include "files/model_identity.h"
#include "files/model_info.h"
#include "instrument/instrument_settings.h"
#include "radiolink/bus_packet.h"
#include "radiolink/keying.h"
#include "radiolink/radio_readout.h"
#include "record/service_record.h"
#include "screen/color_scheme.h"
#include "screen/keyboard.h"
#include "ui/menu_bar_numbers.h"
#include "ui/menu_bars.h"
#include "ui/status_prompt.h"

namespace {

// State a run leaves behind that the next run must not see: the colours and
// configuration the file loaded, a data directory pointed elsewhere, a key
// and pending changes, a model identified.
TEST(ProgramReset, PutsWhatARunLeftBackToTheStartValues) {
  ResetProgramState();
  // Read after the first reset and before the directory is pointed elsewhere: an earlier test in
  // the process may have moved it, and the comparison below needs the start value.
  const std::string builtInDir = InstalledDataDirectory();
  gColors = kMonochromeScheme;
  gConfig.RadioPort = 2;
  SetInstalledDataDirectory("/elsewhere");
  gKeyboard.CurrentKey = KeyF5;
  gKeyboard.TxTimerRunning = true;
  gProgram.CodeplugState = 3;
  gModel.ModelInfo.Name = "OTHER";
  gIdentity.BuildVariant = 7;

  ResetProgramState();

  EXPECT_EQ(gColors, kColourScheme);
  EXPECT_EQ(gConfig.RadioPort, ConfigRecord{}.RadioPort);
  EXPECT_EQ(InstalledDataDirectory(), builtInDir);
  EXPECT_EQ(gKeyboard.CurrentKey, KeyNone);
  EXPECT_FALSE(gKeyboard.TxTimerRunning);
  EXPECT_EQ(gProgram.CodeplugState, 1);
  EXPECT_EQ(gModel.ModelInfo.Name.str(), "VX27");
  EXPECT_EQ(gIdentity.BuildVariant, 1);
}

// The body is empty because the packet watcher case only asks whether an observer is registered,
// not what it receives.
void Watcher(PacketDirection, std::span<const uint8_t>, BusStatus, int) {}

// What another folder changes through a folder's operations is that folder's
// state, and its reset puts it back: each case changes one thing and asks
// whether it is back at its start value.
struct LeftBehind {
  const char* what;
  std::function<void()> change;
  // Must be false straight after change and true after a reset; the loop checks both.
  std::function<bool()> atStart;
};

TEST(ProgramReset, PutsBackWhatTheFoldersOperationsChanged) {
  const LeftBehind cases[] = {
      {"language", [] { SetLanguage(3); }, [] { return gConfig.Language == ConfigRecord{}.Language; }},
      {"archive folder", [] { SetArchiveFolder("/elsewhere"); },
       [] { return gConfig.PathName1 == ConfigRecord{}.PathName1; }},
      {"model number", [] { SetModelNumberText("VX27U1"); }, [] { return gModel.ModelNumberText.IsBlank(); }},
      {"colour of an item", [] { SetSchemeColour(2, 9); }, [] { return gColors == kColourScheme; }},
      {"menu bar", [] { SetMenuBar(kLowPortBar, BarText("ROW ONE"), BarText("ROW TWO")); },
       [] { return gMenuBars[kLowPortBar].str() != "ROW ONE"; }},
      {"screen path", [] { SetScreenPath(ScreenPathText(" SERVICE")); }, [] { return gMenuState.ScreenPath.empty(); }},
      {"message texts", [] { SetMessageTexts(LineText("LEFT")); },
       [] { return gMessageLines.StatusLine1.IsBlank() && gMessageLines.PromptLine2.IsBlank(); }},
      {"screen keyed", [] { SetScreenKeyed(true); }, [] { return gRadioReadout.ScreenKeyed == 0; }},
      {"packet watcher", [] { WatchPackets(Watcher); }, [] { return gPacketLayer.Observer == nullptr; }},
      {"record path", [] { SetServiceRecordPath("/tmp/other.db"); },
       [] { return gServiceRecord.PathOverride.empty(); }},
      {"test set", [] { gInstrumentSettings.address = "192.0.2.1"; },
       [] { return gInstrumentSettings.address.empty(); }},
      {"shop record server", [] { gProgram.ShopRecordServer = "shop"; },
       [] { return gProgram.ShopRecordServer.empty(); }},
  };
  for (const LeftBehind& c : cases) {
    // Clears what an earlier test may have left, so that only this case's change can make atStart
    // false.
    ResetProgramState();
    c.change();
    // Keeps a case from passing for nothing: if the change had no effect, the check after the
    // reset would hold even with a reset that does nothing. SetLanguage(3), for one, must first
    // move the language off its default.
    EXPECT_FALSE(c.atStart()) << c.what << ": the change did not show";
    ResetProgramState();
    EXPECT_TRUE(c.atStart()) << c.what;
  }
}

}  // namespace
