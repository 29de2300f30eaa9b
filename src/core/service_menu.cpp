#include "core/service_menu.h"

#include "alignment/alignment_screens.h"
#include "core/menu_runner.h"
#include "core/menus.h"
#include "help/help_topics.h"
#include "help/help_viewer.h"
#include "radiolink/identification.h"
#include "record/service_record.h"
#include "screen/keyboard.h"
#include "ui/menu_bar_numbers.h"
#include "ui/popups.h"

namespace {

constexpr int kNotSupportedPopup = 56;

void ShowNotSupported(int) { ShowPopupMessage(kNotSupportedPopup, PopupContinue); }

// The alignment screens; a screen this build does not have tells so.
constexpr MenuChoice kAlignmentChoices[] = {
    {KeyF2, "F2  - RSSI ADJUST Receive Signal Strength", RssiScreen},
    {KeyF3, "F3  - VCO DEVIATION", ShowNotSupported},
    {KeyF4, "F4  - LOW PORT Modulation", LowPortScreen},
    {KeyF5, "F5  - REF OSC WARP", ShowNotSupported},
    {KeyF6, "F6  - AUTO ALIGN Low Port, Test Set", AutoAlignScreen},
    {KeyF7, "F7  - TX POWER", ShowNotSupported},
    {KeyF8, "F8  -", nullptr},
    {KeyF9, "F9  - BATTERY THRESHOLD Adjustment", BatteryThresholdScreen},
};

constexpr Menu kAlignmentMenu = {" - ALIGNMENT", kAlignmentBar, kAlignmentHelpTopic, "ALIGNMENT MENU", nullptr,
                                 kAlignmentChoices, "F10 - EXIT Return To SERVICE MENU", true};

void OpenAlignment(int bar) {
  // Identification reads the pointers the alignment screens write through.
  IdentifyRadio(bar, false);
  if (gKeyboard.CurrentKey == KeyF10) return;
  AlignmentMenu(bar);
  RecordVisitEnd();
}

constexpr MenuChoice kServiceChoices[] = {
    {KeyF2, "F2  - ALIGNMENT Radio Alignment", OpenAlignment},
    {KeyF3, "F3  -", nullptr},
    {KeyF4, "F4  -", nullptr},
    {KeyF5, "F5  -", nullptr},
    {KeyF6, "F6  -", nullptr},
    {KeyF7, "F7  -", nullptr},
    {KeyF8, "F8  -", nullptr},
    {KeyF9, "F9  -", nullptr},
};

constexpr Menu kServiceMenu = {"SERVICE", kServiceBar, kServiceHelpTopic, "SERVICE MENU", nullptr,
                               kServiceChoices, "F10 - EXIT Return To MAIN MENU", true};

}  // namespace

void AlignmentMenu(int callerBar) { RunMenu(kAlignmentMenu, callerBar); }

void ServiceMenu(int callerBar) { RunMenu(kServiceMenu, callerBar); }
