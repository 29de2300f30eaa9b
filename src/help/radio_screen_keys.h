// The keys every radio screen gives the same meaning, whatever the screen:
// help (refused while the transmitter is keyed), leaving by way of the visit
// (which de-keys and settles the radio on the way out), and a beep for any
// key the screen has no use for.
#pragma once

#include "help/help_topics.h"
#include "screen/keyboard.h"
#include "ui/menu_bar_numbers.h"

// Carries out key for a radio screen whose help is topic under bar; call it
// for every key the screen's own switch did not take.
void RadioScreenSharedKey(KeyCode key, HelpTopicNumber topic, MenuBarNumber bar);
