#include "core/menus.h"
#include "help/help_viewer.h"

namespace {
constexpr int kMainMenuHelpTopic = 1000;
}  // namespace

void OpenMainMenuHelp(int callerBar) { HelpScreen(kMainMenuHelpTopic, callerBar); }
