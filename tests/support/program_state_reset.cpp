// One line per subsystem's reset; start-up makes the same calls.
#include "alignment/alignment_block.h"
#include "files/model_identity.h"
#include "core/program.h"
#include "errors/critical_error.h"
#include "files/configuration.h"
#include "files/model_definitions.h"
#include "files/model_info.h"
#include "headless_test.h"
#include "radiolink/bus_packet.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_readout.h"
#include "radiolink/radio_screen_visit.h"
#include "radiolink/serial_driver.h"
#include "help/help_viewer.h"
#include "help/printing.h"
#include "screen/color_scheme.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "ui/menu_bars.h"
#include "ui/popups.h"
#include "record/service_record.h"
#include "ui/field_table.h"
#include "ui/level_bar.h"
#include "ui/status_prompt.h"

// Puts the program-wide state back so that one test's leftovers do not reach the next in the same
// process. A subsystem that gains state of its own needs its reset called here too.
void ResetAllProgramState() {
  gColors = kColourScheme;
  // Assigning a fresh record resets it whole, so a new field with a default needs no line of its
  // own here.
  gConfig = ConfigRecord{};
  ResetModelState();
  ResetModelDefinitionState();
  ResetTextScreenState();
  ResetKeyboardState();
  ResetCriticalErrorState();
  ResetMessageLineState();
  ResetMenuBarState();
  ResetPopupState();
  ResetSerialDriverState();
  ResetPacketLayerState();
  ResetRadioLinkState();
  ResetRadioReadoutState();
  ResetRadioScreenVisitState();
  ResetFieldEditState();
  ResetLevelBarState();
  ResetHelpViewerState();
  ResetPrintState();
  ResetAlignmentState();
  ResetServiceRecordState();
  gProgram = ProgramState{};
  // The same two values that begin the tests' kBuildConstants.
  SetBuildIdentity(1, "R020000");
  // Copies the name gIdentity holds at this point, so it stays behind the identity call.
  gModel.ModelInfo.Name = gIdentity.ModelIdentity.ModelShortName;
}
