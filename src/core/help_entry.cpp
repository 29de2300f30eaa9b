/*
 * Opens the help viewer on the main menu's topic.
 */
#include "core/menus.h"
#include "help/help_topics.h"
#include "help/help_viewer.h"

void OpenMainMenuHelp(MenuBarNumber callerBar) { HelpScreen(kMainMenuHelpTopic, callerBar); }
