// One line per subsystem's reset; start-up makes the same calls.
#include "core/model_identity.h"
#include "core/program.h"
#include "files/configuration.h"
#include "files/model_definitions.h"
#include "files/model_info.h"
#include "headless_test.h"
#include "help/help_viewer.h"
#include "help/printing.h"
#include "screen/color_scheme.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "ui/menu_bars.h"
#include "ui/popups.h"
#include "ui/field_table.h"
#include "ui/status_prompt.h"

void ResetAllProgramState() {
  gColors = kColourScheme;
  gConfig = ConfigRecord{};
  ResetModelState();
  ResetModelDefinitionState();
  ResetTextScreenState();
  ResetKeyboardState();
  ResetMessageLineState();
  ResetMenuBarState();
  ResetPopupState();
  ResetFieldEditState();
  ResetHelpViewerState();
  ResetPrintState();
  gProgram = ProgramState{};
  SetBuildIdentity(1, "R020000");
}
