// The radio information menu: its page and bar, the screens behind F2 and
// F3, its radio report on F5, and the way out with F10 and with Escape from a screen.
#include <gtest/gtest.h>

#include <string>

#include "core/view_menu.h"
#include "radioinfo/radio_info_fixture.h"
#include "screen/keyboard.h"
#include "ui/menu_bar_numbers.h"
#include "ui/menu_bars.h"

namespace {

class ViewMenuTest : public RadioInfoTest {
 protected:
  bool Run(const std::string& keys) {
    Script(keys);
    return RunScreen([] { ViewMenu(kMainMenuBar); });
  }
  std::string Status() const { return ScreenText(4, 42, 38); }
};

TEST_F(ViewMenuTest, ShowsItsPageAndBar) {
  ASSERT_TRUE(Run(""));
  EXPECT_NE(GridDump().find("RADIO INFORMATION MENU"), std::string::npos);
  EXPECT_EQ(ScreenText(12, 9, 15), "F2  - BANDWIDTH");
  EXPECT_EQ(ScreenText(13, 9, 19), "F3  - SERIAL NUMBER");
  EXPECT_EQ(ScreenText(15, 9, 11), "F5  - PRINT");
  EXPECT_EQ(ScreenText(24, 1, 23), "HELP  BANDWIDTH  SERIAL");
  EXPECT_EQ(ScreenText(25, 18, 6), "NUMBER");
  EXPECT_EQ(ScreenText(24, 76, 4), "EXIT");
  EXPECT_NE(RowText(5).find(":VIEW"), std::string::npos);
}

TEST_F(ViewMenuTest, ScreensReturnToTheMenuAndF10LeavesIt) {
  ASSERT_TRUE(Run("F2 wait F10 wait F3 wait"));
  EXPECT_NE(RowText(5).find(":VIEW:S/N PROG"), std::string::npos);
  EXPECT_EQ(ScreenText(15, 33, 10), "527H041902");
  EXPECT_EQ(ScreenText(2, 42, 36), "View Only. Field May NOT Be Changed.") << "not the menu's prompt";

  ASSERT_FALSE(Run("F2 wait F10 wait F3 wait F10 wait F10"));
  EXPECT_EQ(gKeyboard.CurrentKey, KeyNone);
  EXPECT_FALSE(gMenuState.EscapePending);
  EXPECT_EQ(ScreenText(24, 1, 14), "HELP   SERVICE");  // the caller's bar again
}

TEST_F(ViewMenuTest, EscapeInAScreenUnwindsTheMenuToo) {
  ASSERT_FALSE(Run("F2 wait Esc"));
  EXPECT_EQ(gKeyboard.CurrentKey, KeyLeave);
  EXPECT_TRUE(gMenuState.EscapePending);
}

TEST_F(ViewMenuTest, UndefinedKeysAndPrint) {
  const int beeps = Beeps();
  ASSERT_TRUE(Run("F4"));
  EXPECT_EQ(Status().substr(0, 33), "Key Not Defined.  See Menu Below.");
  EXPECT_EQ(Beeps(), beeps + 1);

  ASSERT_TRUE(Run("F5"));
  EXPECT_EQ(Status().substr(0, 15), "Print Complete.");
  // The radio report, read from the radio now, not a picture of the menu.
  const std::string& paper = World().Paper().printed;
  EXPECT_EQ(paper.find("F5  - PRINT Radio Information"), std::string::npos);
  EXPECT_NE(paper.find("RADIO REPORT"), std::string::npos) << paper;
  EXPECT_NE(paper.find("Serial number:   527H041902"), std::string::npos) << paper;
  EXPECT_NE(paper.find("Band limits at B667: checksum matches"), std::string::npos) << paper;
  EXPECT_NE(paper.find("Low-port modulation: "), std::string::npos) << paper;
  EXPECT_NE(paper.find("Software: 3.1 "), std::string::npos) << paper;
  // The second block by name and voltage, as the battery and signal strength screens show it.
  EXPECT_NE(paper.find("Battery thresholds: NICAD RX 157( 8.6 V)   TX 150( 8.2 V)\r\n"
                       "                      ALKLI RX 145( 7.9 V)   TX 140( 7.6 V)\r\n"
                       "  Signal strength setting: "),
            std::string::npos)
      << paper;
}

}  // namespace
