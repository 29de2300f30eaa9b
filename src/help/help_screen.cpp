#include "files/texts.h"
#include "help/help_viewer.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "screen/text_screen.h"
#include "ui/menu_bars.h"
#include "ui/popups.h"
#include "ui/status_prompt.h"

namespace {

constexpr StatusNumber kPleaseWaitStatus{2};
constexpr PopupNumber kHelpDiskPopup{6};

// Asks for the help file: to replace it when it was refused (a directory,
// FIFO or device in its place, or a file that may not be read), otherwise
// for the help disk. Answers the popup's key: KeyF2 to try again.
KeyCode AskForHelpFile() {
  if (ThePlatform().Files().LastError() != DosError::kAccessDenied) {
    return ShowPopupMessage(kHelpDiskPopup, PopupContinueOrAbort);
  }
  LineText line1(HelpFileName().view());
  line1.Append(Say(TextId::cannot_be_read));
  return ShowPopup(line1, Say(TextId::unreadable_2), Say(TextId::unreadable_3), Say(TextId::press_f2_continue),
                   PopupContinueOrAbort);
}

// The work area in the 0-based, right- and bottom-exclusive terms of a save slot.
constexpr int kWorkLeft = 1, kWorkTop = 6, kWorkRight = 79, kWorkBottom = 21;

}  // namespace

void HelpScreen(HelpTopicNumber topic, MenuBarNumber bar) {
  const HelpTopicNumber general{topic / 1000 * 1000};
  const LineText prompt1 = gMessageLines.PromptLine1;
  const LineText prompt2 = gMessageLines.PromptLine2;
  const BarText bar1 = gMenuBars[kHelpBar];
  const BarText bar2 = gMenuBars[kHelpBar + kSecondRowOffset];
  SetMenuBar(kHelpBar, BarText(Say(TextId::bar_help_row_1)), BarText(Say(TextId::bar_help_row_2)));

  OpenSavedWindow(HelpSlot, kWorkLeft, kWorkTop, kWorkRight, kWorkBottom);
  SelectRegion(WorkRegion);
  SetColorsNormal();
  KeyCode& key = gKeyboard.CurrentKey;
  const bool startGeneral = key == KeyShiftF1;
  PathText savedPath;
  EnterScreen(savedPath, Say(TextId::path_help), kHelpBar);
  ShowStatus(Blink::Yes, ClearAfter::No, kPleaseWaitStatus);

  HelpTopicNumber current = topic;
  key = startGeneral ? KeyShiftF1 : ShowHelpTopic(current);
  auto show = [&](HelpTopicNumber t) {
    current = t;
    key = ShowHelpTopic(current);
  };
  while (key != KeyLeave) {
    switch (key) {
      case kHelpFileMissing:
        // F10, or no answer on the way out of the program, leaves help.
        if (AskForHelpFile() == KeyF2) {
          show(current);
        } else {
          EndScreen();
        }
        break;
      case KeyF10:
      case KeyEscape:
        EndScreen();
        break;
      case KeyF1:
        show(topic);
        break;
      case KeyF2:
        show(kKeyboardHelpTopic);
        break;
      case KeyF9:
        // Also when F9 comes after a topic has ended: the other page always
        // carries the identity block.
        gHelpViewer.InfoRequested = true;
        show(kOtherHelpTopic);
        break;
      case KeyShiftF1:
        show(general);
        break;
      default:
        Beep();
        ReadKeyCode(key, NavigationMode);
        break;
    }
  }

  SetMenuBar(kHelpBar, bar1, bar2);
  LeaveScreen(savedPath, bar);
  SetRegionCorners(2, 7, 79, 21);
  CloseSavedWindow(HelpSlot);
  ShowPromptLines(prompt1, prompt2);
}
