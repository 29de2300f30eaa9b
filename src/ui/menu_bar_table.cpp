#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "ui/menu_bar_numbers.h"
#include "ui/menu_bars.h"

MenuBarState gMenuState;

void ResetMenuBarState() {
  gMenuState = MenuBarState{};
  LoadMenuBars();
}

namespace {

constexpr char kKeyHeader[] =
    " F1       F2       F3      F4      F5      F6      F7      F8      F9      F10  ";
static_assert(sizeof(kKeyHeader) - 1 == 80);

// nullptr leaves the entry BlankText.
struct BuiltInBar {
  int number;
  const char* firstRow;
  const char* secondRow;
};

constexpr BuiltInBar kBuiltInBars[] = {
    {2, "HELP     RSSI      VCO     LOW   REF OSC           TX            BATTERY   EXIT",
        "        ADJUST  DEVIATION  PORT   WARP            POWER         THRESHOLD"},
    {3, "HELP   SERVICE            VIEW                                    SETUP    EXIT",
        "                          RADIO                                           TO DO"},
    {4, "HELP    CHANGE                                            PRINT           ABORT",
        "        ARCHIVE                                          ARCHIVE               "},
    {5, "HELP                                                                       EXIT",
        nullptr},
    {6, "HELP   ALIGNMENT                                                           EXIT",
        "                                      "},
    {7, "HELP     MAIN            PA BD                                   SQUELCH   EXIT",
        "         BOARD "},
    {8, "HELP           DEVIATION        REF OSC            TX                      EXIT",
        "                  SET             WARP           POWER"},
    {9, "HELP     TX                                                                EXIT",
        "        POWER"},
    {11, "HELP                             PRINT   TOGGLE         PROGRAM            EXIT",
        "                                 SCREEN   PTT            VALUE"},
    {12, "HELP                             PRINT   TOGGLE                            EXIT",
        "                                 SCREEN   PTT"},
    {13, "HELP    LOGIC            PA BD                                             EXIT",
        "       OR RF BD"},
    {14, "HELP   REF XTAL    TX     WARP     CAL     CAL    CAL     CAL              EXIT",
        "         DATA    POWER    FREQ    POWER    DEV     TQ     DCS"},
    {15, "HELP                             PRINT                  PROGRAM            EXIT",
        "                                 SCREEN                  RADIO"},
    {21, "HELP                             PRINT                                     EXIT",
        "                                 SCREEN"},
    {22, "HELP                                                                       EXIT",
        "                                 "},
    {23, "HELP    RADIO             MODE    MODE                                     EXIT",
        "       SUMMARY          SUMMARY   FULL "},
    {24, "HELP    RADIO            PHONE   ALIGN   ARCHIVE SIGNAL           CALL     EXIT",
        "       CONFIG           SUMMARY SUMMARY   FILE   SUMMARY         SUMMARY"},
    {25, "HELP     TX        CAL                                                     EXIT",
        "        POWER     POWER "},
    {26, "HELP    RADIO                   ALIGN   ARCHIVE  SIGNAL                    EXIT",
        "       CONFIG                  SUMMARY    FILE   SUMMARY "},
    {27, "HELP    RADIO                   ALIGN   ARCHIVE                            EXIT",
        "       CONFIG                  SUMMARY    FILE "},
    {28, "HELP    RADIO            PHONE   ALIGN  ARCHIVE  SIGNAL                    EXIT",
        "       CONFIG           SUMMARY SUMMARY   FILE   SUMMARY "},
    {29, "HELP    RADIO                    ALIGN   ARCHIVE SIGNAL           CALL     EXIT",
        "       CONFIG                   SUMMARY   FILE   SUMMARY         SUMMARY"},
};

}  // namespace

void LoadMenuBars() {
  gMenuBars.fill(BlankText<80>());
  gMenuBars[1] = kKeyHeader;
  for (const BuiltInBar& bar : kBuiltInBars) {
    if (bar.firstRow != nullptr) gMenuBars[bar.number] = bar.firstRow;
    if (bar.secondRow != nullptr) gMenuBars[bar.number + 30] = bar.secondRow;
  }
}

void ShowMenuBar(int n) {
  SelectRegion(KeyBarRegion);
  const uint8_t found = gTextScreen.CurrentAttribute;
  SetColorsReverse();
  ClearRegion();
  WriteText(gMenuBars[1]);
  const bool known = n >= 1 && n <= 30;
  MoveCursor(1, 2);
  WriteText(known ? gMenuBars[n] : BlankText<80>());
  MoveCursor(1, 3);
  WriteText(known ? gMenuBars[n + 30] : BlankText<80>());
  // The main menu's bar ends in EXIT over TO DOS; text output cannot reach the
  // last screen cell without scrolling the bar.
  if (n == kMainMenuBar) WriteCornerChar('S');
  gTextScreen.CurrentAttribute = found;
  SelectRegion(WorkRegion);
}
