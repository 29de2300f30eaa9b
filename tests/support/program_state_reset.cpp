// One line per subsystem's reset; start-up makes the same calls.
#include "files/configuration.h"
#include "files/model_info.h"
#include "headless_test.h"
#include "screen/color_scheme.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"

void ResetAllProgramState() {
  gColors = kColourScheme;
  gConfig = ConfigRecord{};
  ResetModelState();
  ResetTextScreenState();
  ResetKeyboardState();
}
