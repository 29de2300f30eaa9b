#include "core/menus.h"
#include "help/help_topics.h"
#include "help/help_viewer.h"

void OpenMainMenuHelp(int callerBar) { HelpScreen(kMainMenuHelpTopic, callerBar); }

void OpenHelp(int topic, int callerBar) { HelpScreen(topic, callerBar); }
