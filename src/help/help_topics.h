// The topics of the model's help file that the screens open. A topic travels
// as its HelpTopicNumber, so that a bare number or another kind of number
// (a menu bar, a message) passed where a topic is meant does not compile.
#pragma once

enum HelpTopicNumber : int {
  kMainMenuHelpTopic = 1000,
  kKeyboardHelpTopic = 1300,
  kSetupHelpTopic = 1500,
  kPcConfigHelpTopic = 1510,
  kColorConfigHelpTopic = 1520,
  kOtherHelpTopic = 1901,  // also carries the radio's and the program's identity
  kServiceHelpTopic = 2000,
  kAlignmentHelpTopic = 2200,
  kRssiHelpTopic = 2220,
  kLowPortHelpTopic = 2250,
  kAutoAlignHelpTopic = 2260,
  kBenchTestHelpTopic = 2270,
  kBatteryHelpTopic = 2290,
  kViewMenuHelpTopic = 9000,
  kSerialNumberHelpTopic = 9990,
  kRadioInfoHelpTopic = 9999,  // the bandwidth screen
};
