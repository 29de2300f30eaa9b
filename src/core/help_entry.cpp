#include "core/menus.h"
#include "help/help_topics.h"
#include "help/help_viewer.h"

void OpenMainMenuHelp(int callerBar) { HelpScreen(kMainMenuHelpTopic, callerBar); }
