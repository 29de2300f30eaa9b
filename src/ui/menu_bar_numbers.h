// The function-key bars of the MenuBarTable by what they serve. Some screens
// share a bar; the configuration menus fill bars 2, 4, 5 and 10 with their own
// texts while they run, and the view menu fills bar 16.
#pragma once

// Bar n is the MenuBarTable's entries n (first label row) and n + 30.
constexpr int kSecondRowOffset = 30;

enum MenuBarNumber : int {
  kAlignmentBar = 2,
  kSetupBar = 2,
  kMainMenuBar = 3,
  kPcConfigBar = 4,
  kColorConfigBar = 5,
  kServiceBar = 6,
  kHelpBar = 10,  // holds the help bar while help is shown
  kPrintBar = 10,
  kLowPortBar = 12,
  kRadioInfoBar = 15,  // HELP, PROGRAM RADIO, EXIT
  kViewMenuBar = 16,   // a bar the built-in table leaves free
  kAutoAlignBar = 17,  // the automatic alignments' menu, a bar of our own
  kRssiBar = 21,
  kBatteryBar = 21,
};
