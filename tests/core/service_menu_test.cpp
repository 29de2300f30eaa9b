/*
 * Walks the service, alignment and view menus against a simulated radio and checks which screen
 * opens, what it shows and how each key leads back. Some tests enter at the main menu, others at
 * the service menu, which takes one key less. The alignment and view menus open only once the
 * radio has been identified, so a radio that gives no reply keeps both shut. Keys are paced by
 * pauses, because opening a screen can involve traffic with the radio first.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/main_menu.h"
#include "core/menus.h"
#include "core/program.h"
#include "core/service_menu.h"
#include "radio_scenario.h"
#include "radiolink/radio_readout.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "ui/menu_bar_numbers.h"
#include "ui/menu_bars.h"

namespace {

class MenuScenario : public RadioScenarioTest {
 protected:
  static constexpr int kSettleMs = 20000;
  void SetUp() override {
    RadioScenarioTest::SetUp();
    LoadMenuBars();
    SelectRegion(WholeScreenRegion);
    SetColorsNormal();
    DrawScreenFrame();
    // The frame needs the whole screen; the menus then start with the work region selected.
    SelectRegion(WorkRegion);
  }
  // Each key after time enough for the radio traffic before it.
  void Press(const std::string& names) {
    size_t pos = 0;
    while (pos < names.size()) {
      // The last name has no blank after it, so find gives npos and min turns that into the
      // length. For "F2 F4" the first name ends at 2, the second starts at 3 and ends at 5, and
      // pos becomes 6, which ends the loop.
      const size_t end = std::min(names.find(' ', pos), names.size());
      Pause(kSettleMs);
      Keys(names.substr(pos, end - pos));
      pos = end + 1;
    }
  }
  bool Has(const std::string& text) { return GridDump().find(text) != std::string::npos; }
};

TEST_F(MenuScenario, ServiceMenuOffersTheAlignmentMenu) {
  Press("F2");
  EXPECT_TRUE(RunUntilScriptEnds([] { MainMenu(); }));
  EXPECT_TRUE(Has("SERVICE MENU"));
  EXPECT_TRUE(Has("F2  - ALIGNMENT Radio Alignment"));
  EXPECT_TRUE(Has("F10 - EXIT Return To MAIN MENU"));
  EXPECT_TRUE(Has("HELP   ALIGNMENT")) << "bar 6";
  EXPECT_TRUE(Radio().Requests().empty()) << "the radio is identified only when the alignment menu is chosen";
}

TEST_F(MenuScenario, AlignmentIdentifiesTheRadioThenOffersItsScreens) {
  Press("F2 F2");
  EXPECT_TRUE(RunUntilScriptEnds([] { MainMenu(); }));
  EXPECT_TRUE(Has("ALIGNMENT MENU"));
  EXPECT_TRUE(Has("F4  - LOW PORT Modulation"));
  EXPECT_TRUE(Has("F9  - BATTERY THRESHOLD Adjustment"));
  EXPECT_TRUE(Has("HELP     RSSI      VCO     LOW")) << "bar 2";
  EXPECT_TRUE(Has("Model: VX27U1"));
  EXPECT_TRUE(gRadioReadout.PointersValid);
}

TEST_F(MenuScenario, EachAlignmentKeyOpensItsScreen) {
  struct Case {
    const char* key;
    const char* shows;
  };
  for (const Case c : {Case{"F2", "RSSI ADJUSTMENT"}, Case{"F4", "Relative Value = "},
                       Case{"F9", "BATT THRESHOLD"}}) {
    // Each key gets start values and a new radio, so each pass identifies the radio again and
    // cannot lean on the pass before.
    ResetProgramState();
    UseRadio(std::make_shared<SimRadio>(RadioModel::Vx27));
    Press(std::string("F2 ") + c.key);
    EXPECT_TRUE(RunUntilScriptEnds([] { ServiceMenu(kMainMenuBar); })) << c.key;
    EXPECT_TRUE(Has(c.shows)) << c.key << "\n" << GridDump();
  }
}

TEST_F(MenuScenario, LowPortScreenShowsTheRadiosValueAndF6KeysIt) {
  Press("F2 F2 F4 F6");
  EXPECT_TRUE(RunUntilScriptEnds([] { MainMenu(); }));
  EXPECT_EQ(WorkText(46, 10, 3), " 18");
  EXPECT_TRUE(Has("SERVICE - ALIGNMENT:TX DEV"));
  EXPECT_TRUE(Has("TOGGLE")) << "bar 12";
  // The script ends while the screen is still open, so the radio is seen keyed before anything
  // leaves the screen.
  EXPECT_TRUE(Radio().Keyed());
}

TEST_F(MenuScenario, AdjustmentsNotOfferedAnswerWithPopup56) {
  for (const char* key : {"F3", "F5", "F7"}) {
    ResetProgramState();
    UseRadio(std::make_shared<SimRadio>(RadioModel::Vx27));
    Press(std::string("F2 ") + key);
    EXPECT_TRUE(RunUntilScriptEnds([] { ServiceMenu(kMainMenuBar); })) << key;
    EXPECT_TRUE(Has("Function Not Supported")) << key;
  }
}

TEST_F(MenuScenario, EscapeInAScreenUnwindsToTheMainMenu) {
  // The first F2 picks the alignment menu, F4 the low port screen. Esc there ends the screen, the
  // alignment menu and the service menu in one go, so the call returns by itself.
  Press("F2 F4 Esc");
  EXPECT_FALSE(RunUntilScriptEnds([] { ServiceMenu(kMainMenuBar); }));
  EXPECT_EQ(gKeyboard.CurrentKey, KeyLeave) << "the service menu ended too";

  ResetProgramState();
  UseRadio(std::make_shared<SimRadio>(RadioModel::Vx27));
  Press("F2 F2 F4 Esc");
  // From the main menu the same Esc stops at that menu: it still waits for a key, where an Esc
  // pressed in it would ask about leaving.
  EXPECT_TRUE(RunUntilScriptEnds([] { MainMenu(); }));
  EXPECT_TRUE(Has("MAIN MENU"));
  EXPECT_EQ(gProgram.CodeplugState, 1);
}

TEST_F(MenuScenario, F10InAScreenReturnsToTheAlignmentMenu) {
  // F10 goes back a single level, unlike Esc, so the alignment menu is still open when the script
  // ends.
  Press("F2 F9 F10");
  EXPECT_TRUE(RunUntilScriptEnds([] { ServiceMenu(kMainMenuBar); }));
  EXPECT_TRUE(Has("ALIGNMENT MENU"));
}

TEST_F(MenuScenario, UnidentifiedRadioNeverReachesTheAlignmentMenu) {
  // Set before any key, so that the first request of the identification already goes unanswered.
  FailFromNextRequest(FaultKind::NoReply);
  // The second F2 chooses the alignment and brings up the box; the third answers it.
  Press("F2 F2 F2");
  EXPECT_TRUE(RunUntilScriptEnds([] { MainMenu(); }));
  EXPECT_FALSE(Has("ALIGNMENT MENU"));
  EXPECT_TRUE(Has("SERVICE MENU")) << "back at the service menu after popup 47";
}

TEST_F(MenuScenario, ViewMenuOpensOnlyForAnIdentifiedRadio) {
  Press("F4");
  EXPECT_TRUE(RunUntilScriptEnds([] { MainMenu(); }));
  EXPECT_TRUE(Has("RADIO INFORMATION MENU"));

  ResetProgramState();
  UseRadio(std::make_shared<SimRadio>(RadioModel::Vx27));
  LoadMenuBars();
  FailFromNextRequest(FaultKind::NoReply);
  // No key follows to answer the box, so it is still on the screen when the run stops.
  Press("F4");
  EXPECT_TRUE(RunUntilScriptEnds([] { MainMenu(); }));
  EXPECT_TRUE(Has("Radio MUST Be Connected"));
}

}  // namespace
