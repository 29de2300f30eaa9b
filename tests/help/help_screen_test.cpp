#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "core/main_menu.h"
#include "files/configuration.h"
#include "files/data_file_location.h"
#include "files/model_identity.h"
#include "help_viewer_fixture.h"
#include "radiolink/radio_readout.h"
#include "screen/keyboard.h"
#include "ui/menu_bar_numbers.h"
#include "ui/popups.h"

namespace {

using HelpScreenTest = HelpViewerTest;

const std::vector<HelpTopicImage> kTopics = {
    {1000, {"Main menu help"}},
    {1300, {"Keyboard help"}},
    {1901, {"Other help", "", "", "", "", "Version:", "Date:"}},
    {2000, {"Alignment in general"}},
    {2250, NumberedLines(1, 17), 18},
};
constexpr HelpTopicNumber kTopicNotInFile{3000};

TEST_F(HelpScreenTest, ShowsTheHelpBarAndPathWhileItRuns) {
  PutHelpFile(kTopics);
  EXPECT_TRUE(RunHelp(kLowPortHelpTopic, ""));
  EXPECT_EQ(RowText(24), "MORE   KEYBOARD                  PRINT                           OTHER     EXIT ");
  EXPECT_EQ(RowText(25).substr(0, 79), "HELP     HELP                     HELP                            HELP     HELP");
  EXPECT_EQ(Trimmed(ScreenText(5, 2, 39)), ":CALLER:HELP");
  EXPECT_EQ(PageIndicator(), "Page 01 of 02");
}

TEST_F(HelpScreenTest, LeavesTheCallingScreenExactlyAsItWas) {
  struct Case { const char* keys; KeyCode after; bool escape; };
  const Case cases[] = {
      {"F10", KeyNone, false},
      {"PgDn PgDn F10", KeyNone, false},  // from the end of the topic
      {"PgDn Esc", KeyLeave, true},
      {"F2 F9 F10", KeyNone, false},
  };
  PutHelpFile(kTopics);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Fresh();
    DrawCallingScreen();
    const std::vector<Cell> before = Cells();
    const LineText prompt1 = gMessageLines.PromptLine1;
    const BarText ownBar10 = gMenuBars[10];
    Keys(c.keys);
    EXPECT_FALSE(Help(kLowPortHelpTopic));
    EXPECT_EQ(CellChanges(before, Cells()), "");
    EXPECT_EQ(gMessageLines.PromptLine1, prompt1);
    EXPECT_EQ(gMenuBars[10], ownBar10);
    EXPECT_EQ(gKeyboard.CurrentKey, c.after);
    EXPECT_EQ(gMenuState.EscapePending, c.escape);
    EXPECT_EQ(gMenuState.ScreenPath, ":CALLER");
    EXPECT_EQ(gTextScreen.CurrentRegion, (Region{1, 6, 78, 20}));
    EXPECT_EQ(files_->openNow, 0);
  }
}

TEST_F(HelpScreenTest, ACallerOnBarTenGetsItsOwnBarBack) {
  PutHelpFile(kTopics);
  Fresh();
  gMenuBars[10] = "HELP      OWN BAR TEN";
  gMenuBars[40] = "          SECOND ROW";
  DrawCallingScreen(kHelpBar);
  const std::vector<Cell> before = Cells();
  Keys("F10");
  EXPECT_FALSE(RunUntilScriptEnds([] { HelpScreen(kMainMenuHelpTopic, kHelpBar); }));
  EXPECT_EQ(CellChanges(before, Cells()), "");
  EXPECT_EQ(Trimmed(RowText(24)), "HELP      OWN BAR TEN");
}

TEST_F(HelpScreenTest, CommandKeysSwitchTopics) {
  struct Case { bool shiftF1; const char* keys; const char* firstRow; };
  const Case cases[] = {
      {false, "", "Line 1"},
      {true, "", "Alignment in general"},
      {true, "F1", "Line 1"},  // the general topic ends at once; F1 brings the caller's
      {false, "F2", "Keyboard help"},
      {false, "F9", "Other help"},
      {false, "F1", "Line 1"},
      {false, "S-F1", "Line 1"},  // Shift-F1 in the pager acts as F1
      {false, "F2 S-F1", "Alignment in general"},
      {false, "F2 F1", "Line 1"},
  };
  PutHelpFile(kTopics);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shiftF1 ? "S-F1 " : "") + c.keys);
    Fresh();
    DrawCallingScreen();
    if (c.shiftF1) gKeyboard.CurrentKey = KeyShiftF1;
    Keys(c.keys);
    EXPECT_TRUE(Help(kLowPortHelpTopic));
    EXPECT_EQ(WorkRow(1), c.firstRow);
  }
}

TEST_F(HelpScreenTest, AMissingTopicSaysSoAndWaitsForACommandKey) {
  PutHelpFile(kTopics);
  EXPECT_TRUE(RunHelp(kTopicNotInFile, ""));
  EXPECT_EQ(StatusLine(), "No HELP Available.");
  EXPECT_TRUE(WorkAreaBlank());
  EXPECT_EQ(Beeps(), 1);
  EXPECT_TRUE(RunHelp(kTopicNotInFile, "F2"));
  EXPECT_EQ(WorkRow(1), "Keyboard help");
}

// A language reads its own help file; without one it reads the English file
// and says so on the first topic of the run only.
TEST_F(HelpScreenTest, ALanguageWithoutItsOwnHelpFileReadsTheEnglishOneAndSaysSoOnce) {
  PutHelpFile(kTopics);
  Fresh();
  gConfig.Language = 2;
  DrawCallingScreen();
  Keys("");
  EXPECT_TRUE(Help(kLowPortHelpTopic));
  EXPECT_EQ(WorkRow(1), "Line 1");
  EXPECT_EQ(StatusLine(), "No hay ayuda en espa\xA4ol:");
  Keys("F10");
  EXPECT_FALSE(Help(kLowPortHelpTopic));
  DrawCallingScreen();
  Keys("");
  EXPECT_TRUE(Help(kLowPortHelpTopic));
  EXPECT_EQ(StatusLine(), "");

  Fresh();
  gConfig.Language = 3;
  files_->PutText("VX27FR.HLP", HelpFileImage({{2250, {"Aide", ".", "Page 2"}}}));
  DrawCallingScreen();
  Keys("");
  EXPECT_TRUE(Help(kLowPortHelpTopic));
  EXPECT_EQ(WorkRow(1), "Aide");
  EXPECT_EQ(StatusLine(), "");
}

TEST_F(HelpScreenTest, AMissingFileOffersARetry) {
  EXPECT_TRUE(RunHelp(kMainMenuHelpTopic, ""));
  EXPECT_EQ(ScreenText(13, 29, 25), "Help File Cannot Be Found");
  EXPECT_EQ(ScreenText(14, 33, 16), "Insert Help Disk");
  EXPECT_NE(RowText(18).find("ABORT"), std::string::npos);
  EXPECT_TRUE(RunHelp(kMainMenuHelpTopic, "F2"));
  EXPECT_EQ(ScreenText(13, 29, 25), "Help File Cannot Be Found");

  // The disk is in by the time F2 is pressed: the same topic shows.
  PutHelpFile(kTopics);
  Fresh();
  files_->failOpensFrom = 0;
  files_->failOpensUntil = 1;
  DrawCallingScreen();
  Keys("F2");
  EXPECT_TRUE(Help(kMainMenuHelpTopic));
  EXPECT_EQ(WorkRow(1), "Main menu help");

  helpFile_.reset();
  Fresh();
  DrawCallingScreen();
  const std::vector<Cell> before = Cells();
  Keys("F10");
  EXPECT_FALSE(Help(kMainMenuHelpTopic));
  EXPECT_EQ(CellChanges(before, Cells()), "");
}

// On the way out of the program nobody answers the help disk's box: help
// ends, the calling screen as it was, instead of asking again and again.
TEST_F(HelpScreenTest, AMissingFileOnTheWayOutEndsHelp) {
  Fresh();
  DrawCallingScreen();
  const std::vector<Cell> before = Cells();
  World().RequestEnd(SIGTERM);
  EXPECT_FALSE(Help(kMainMenuHelpTopic));
  EXPECT_EQ(CellChanges(before, Cells()), "");
  EXPECT_EQ(files_->openNow, 0);
}

TEST_F(HelpScreenTest, AnInstalledHelpFileIsFoundWhenTheCurrentDirectoryHasNone) {
  // The program-wide reset puts the directory back to the built-in one.
  Fresh();
  SetInstalledDataDirectory("/scratch/share");
  files_->PutText("/scratch/share/VX27.HLP", HelpFileImage({{1000, {"Installed help"}}}));
  DrawCallingScreen();
  EXPECT_TRUE(Help(kMainMenuHelpTopic));
  EXPECT_EQ(WorkRow(1), "Installed help");
  // A copy of its own in the current directory comes first.
  files_->PutText("VX27.HLP", HelpFileImage({{1000, {"Own help"}}}));
  DrawCallingScreen();
  EXPECT_TRUE(Help(kMainMenuHelpTopic));
  EXPECT_EQ(WorkRow(1), "Own help");
}

TEST_F(HelpScreenTest, AnEmptyFileBlinksNoHelpThenLeavesHelp) {
  PutHelpBytes("");
  Fresh();
  DrawCallingScreen();
  const std::vector<Cell> before = Cells();
  const uint64_t start = World().ElapsedMs();
  EXPECT_FALSE(Help(kMainMenuHelpTopic));
  // The message stays up about two seconds, blinking, before help ends as on F10.
  EXPECT_GE(World().ElapsedMs() - start, 2000u);
  EXPECT_EQ(CellChanges(before, Cells()), "");
  EXPECT_EQ(Beeps(), 0);
}

TEST_F(HelpScreenTest, TheOtherPageCarriesTheIdentityBlock) {
  PutHelpFile({{1000, NumberedLines(1, 17), 18}, {1901, {"Other help page", ".", "Second page", "."}, 3}});
  auto radioRead = [] {
    gModel.ModelNumberText = "H25RFD6AA5";
    gModel.ModelInfo.PanelNumber = 7;
    gModel.ModelInfo.Uhf = 1;
    gRadioReadout.RadioSerialText = "123ABC4567";
    gRadioReadout.RadioSoftwareText = "R01.02";
  };
  // F9 in the pager, and F9 once a topic has ended (here one not in the file).
  for (HelpTopicNumber topic : {kMainMenuHelpTopic, kTopicNotInFile}) {
    SCOPED_TRACE(topic);
    Fresh();
    radioRead();
    DrawCallingScreen();
    Keys("F9");
    EXPECT_TRUE(Help(topic));
    // Work area (column, row) is screen (column + 1, row + 6).
    EXPECT_EQ(WorkRow(1), "Other help page");
    EXPECT_EQ(ScreenText(12, 23, 9), "R02.00.00");
    EXPECT_EQ(ScreenText(13, 23, 9), "22-SEP-95");
    EXPECT_EQ(ScreenText(9, 61, 10), "H25RFD6AA5");
    EXPECT_EQ(ScreenText(10, 61, 10), "123ABC4567");
    EXPECT_EQ(ScreenText(11, 61, 6), "R01.02");
    EXPECT_EQ(ScreenText(12, 46, 18), "Panel $........007");
    EXPECT_EQ(ScreenText(13, 61, 3), "UHF");
  }

  // Home brings the block back with the first page; PgDn ends the request.
  Fresh();
  radioRead();
  DrawCallingScreen();
  Keys("F9 Home");
  EXPECT_TRUE(Help(kMainMenuHelpTopic));
  EXPECT_EQ(ScreenText(12, 46, 18), "Panel $........007");
  Fresh();
  radioRead();
  DrawCallingScreen();
  Keys("F9 PgDn");
  EXPECT_TRUE(Help(kMainMenuHelpTopic));
  EXPECT_EQ(WorkRow(1), "Second page");
  EXPECT_TRUE(WorkRow(6).empty());

  // Without a radio read the panel and band are blank.
  Fresh();
  DrawCallingScreen();
  Keys("F9");
  EXPECT_TRUE(Help(kMainMenuHelpTopic));
  EXPECT_EQ(ScreenText(12, 46, 18), "Panel $........   ");
  EXPECT_EQ(CharAt(13, 61), 0);
}

TEST_F(HelpScreenTest, IdentityValuesStopAtTheWorkAreasEdge) {
  PutHelpFile({{1000, {"Main"}}, {1901, {"Other", "", "", "Row four text", "."}, 5}});
  Fresh();
  gModel.ModelNumberText = "ABCDEFGHIJKLMNOPQ";
  DrawCallingScreen();
  Keys("F9");
  EXPECT_TRUE(Help(kMainMenuHelpTopic));
  EXPECT_EQ(ScreenText(9, 61, 19), "ABCDEFGHIJKLMNOPQ  ");
  EXPECT_EQ(WorkRow(4).substr(0, 13), "Row four text");
}

TEST_F(HelpScreenTest, F1InTheMainMenuOpensTopic1000AndF10ReturnsToTheMenu) {
  PutHelpFile({{1000, NumberedLines(1, 17), 18}});
  for (const char* key : {"F1", "S-F1"}) {
    SCOPED_TRACE(key);
    Fresh();
    SetColorsNormal();
    DrawScreenFrame();
    Keys(key);
    EXPECT_TRUE(RunUntilScriptEnds(MainMenu));
    EXPECT_EQ(WorkRow(1), "Line 1");
    EXPECT_EQ(PageIndicator(), "Page 01 of 02");

    Fresh();
    SetColorsNormal();
    DrawScreenFrame();
    EXPECT_TRUE(RunUntilScriptEnds(MainMenu));
    const std::vector<Cell> menu = Cells();
    Fresh();
    SetColorsNormal();
    DrawScreenFrame();
    Keys(std::string(key) + " F10");
    EXPECT_TRUE(RunUntilScriptEnds(MainMenu));
    // The menu's status line had never been drawn; now it is drawn empty.
    EXPECT_EQ(StatusLine(), "");
    EXPECT_EQ(CellChanges(WithoutStatusLine(menu), WithoutStatusLine(Cells())), "");
  }
}

}  // namespace
