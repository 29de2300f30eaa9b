// American English: the texts of the original tool.
#include "files/language_block.h"

namespace {

// An entry has no key but its position, so its index must keep its meaning: 0 is "RADIO WIDE
// CONFIGURATION", 125 "CONFIGURE COMPUTER" and 177, the last, "NUMBER", which makes the 178 of
// kLabelCount. The numbers between the rows give the index of the entry that follows. An entry
// added or dropped in the middle renumbers all those behind it. So does a lost comma, which is no
// syntax error, because C++ joins neighbouring literals into one. The empty text at 173 holds a
// place and must stay.
constexpr std::string_view kLabels[] = {
    "RADIO WIDE CONFIGURATION", "MODEL INFORMATION", "..............", ".......", "-",
    "SQUELCH", "CONVENTIONAL MODES", "SERIAL NUMBER", "OPTIONS", "TIME OUT TIMER (s)",
    // 10
    "TOT REKEY TIME (s)", "CONTROL BUTTON 1", "CONTROL BUTTON 2", "EMERGENCY ALARM", "      REVERT MODE",
    "ALERT TONES", "LIGHTS", "CHANNEL BUSY LIGHT", "LOW BATTERY", "LOW BATTERY THR.",
    // 20
    "VOX SENSITIVITY", "ACCESSORIES", "FORCED MONITOR", "LOW BAND", "HIGH BAND",
    "UHF BAND", "800 BAND", "900 BAND", "??? BAND", "CONTROL BUTTON 3",
    // 30
    "CONTROL BUTTON 4", "CONTROL BUTTON 5", "CONTROL BUTTON 6", "POWER", "SITE INFORMATION",
    "SITE", "NAME", "AREA", "REP. #", "FREQUENCY",
    // 40
    "SITE ACCESS INFORMATION", "Access Block #", "Home Repeater", "Universal ID #", "Universal ID",
    "Call Light", "Interconnect", "Transpond", "Transmit Inhibit", "Group Number",
    // 50
    "Rx Low ID", "Rx High ID", "Tx Inhibit Low ID", "Tx Inhibit High ID", "Tx ID",
    "MODE CONFIGURATION", "MODE ", "NAME", "TYPE", "Rx FREQUENCY",
    // 60
    "Busy Channel Lockout", "Tx Inhibit on Busy", "Tx FREQUENCY", "Rx SQUELCH Type", "Rx SQUELCH Code",
    "Rx Signalling System", "Rx Signalling Name", "Tx SQUELCH Type", "Tx SQUELCH Code", "Tx Signalling System",
    // 70
    "Tx Signalling Name", "PHONE Signalling System", "PHONE Signalling Name", "VOX", "Battery Saver",
    "Option Signalling System", "Option Signalling Name", "Power", "Low Power", "Scan List #",
    // 80
    "Priority Sampling Rate (s)", "Priority Channel Tone", "Scan Hang Time (s)", "Home Revert Mode",
    "Scan Talkback", "Active Channel Tone", "Scan Activate Tone", "SIGNAL SYSTEM CONFIGURATION", "SYSTEM",
    "TYPE",
    // 90
    "ID", "GROUP ID", "CALL TYPE", "TQ/DCS REQUIRED", "ACK PRETIME (s)",
    "HORN/LIGHTS", "HORN/LIGHTS DELAY", "SIGNALLING SQUELCH", "PTT DISABLES SIG SQ", "DOS HOLDOFF (s)",
    // 100
    "PTT ID", "PTT SIDETONE", "PTT SHORT SIDETONE", "PRETIME (s)", "FIXED RETRY WAIT (s)",
    "DECODE DISPLAY", "CONSOLE", "ID (w/out tag bits)", "TAG BITS 1 & 2", "ID (w/tag bits)",
    // 110
    "CALL FORMAT", "ACKNOWLEDGE", "RESET DURATION (s)", "ACKNOWLEDGE DIGIT", "TX TONE DURATION (ms)",
    "TX TONE INTERVAL (ms)", "ACCESS CODE", "DEACCESS CODE", "SIDETONE", "SHORT SIDETONE",
    // 120
    "ALERT TONE RESET", "CONVERSATION RESET", "TX HOLD TIME (ms)", "OVERRIDE BCL", "OVERRIDE BCL/TQ",
    "CONFIGURE COMPUTER", "------------------", "DEFAULT PATH NAMES", "SERIAL PORTS", "Archive",
    // 130
    "Backup ", "LBX", "LANGUAGE", "F1  -", "F2  -", "F3  -", "F4  -", "F5  -", "F6  -", "F7  -",
    // 140
    "F8  -", "F9  -", "F10 -", "PRINT", "PRINT MENU",
    "F1  - HELP", "F2  - RADIO CONFIGURATION: All", "F5  - ALIGNMENT SUMMARY", "F6  - ARCHIVE FILES For A Spec",
    "F7  - SIGNALLING LIST SUMMARY",
    // 150
    "F10 - EXIT/Return To MAIN MENU", "SIGNALLING SYSTEM", "CONFIGURATION SUMMARY", "DEVIATION ADJUSTMENT",
    "RELATIVE VALUE", "VCO", "REFERENCE FREQ. WARP", "SQUELCH", "TX POWER SET", "HIGH",
    // 160
    "MED", "LOW", "TX POWER CALIBRATION:", "TX DEVIATION CALIBRATION:", "POINT",
    "VALUE", "SQUELCH ADDERS:", "MODE", "ADDER", "MODE SLAVED SCAN LIST",
    // 170
    "#   NAME  TYPE", "-- SCAN LIST # =  ", " ", "", "PHONE MEMORY LIST",
    "\"ENTRY", "PHONE ", "NUMBER",
};

// Indexes run from 0 to 96, the 97 of kOptionNameCount. Equal texts are separate entries: "Off"
// stands at 9, 11 and 28, "TTQ" at 15 and 16, and merging them would shift the rest. The longest
// names, such as "Call Alert/Voice" at 42 and "American English" at 77, have 16 characters, the
// full width PaddedOption pads to. The blank in " 500" lines it up with "1000".
constexpr std::string_view kOptionNames[] = {
    "Monitor", "Vol Set", "Nuisance Del", "All On", "All Off", "None", "Lights", "Tones", "Lght/Tone", "Off",
    // 10
    "On", "Off", "Conventional", "Trunked", "Scan", "TTQ", "TTQ", "DCS", "DCS", "CSQ",
    // 20
    "CSQ", "INV.DCS", "IDCS", "Disable", "Enable", "Not Avail", "Blank", "Blank", "Off", "Short",
    // 30
    "Medium", "Long", "Low", "Med", "High", "Auto Reset", "Manual Reset", "Automatic", "Manual", "None",
    // 40
    "Voice Selcall", "Call Alert", "Call Alert/Voice", "A-B", "A-B / A-C",
    "A-B / C-B", "A-B / Long B", "A-B / Long C", "A-B/A-C/Long C", "A-B/Long B & C",
    // 50
    "A-B/A-C/Lg B&C", "A-B/A-D/C-D", "No", "Post", "Pre", "", "Y", "N", "KDS-1200", "ORVI",
    // 60
    "DTMF", "DTMF/PHONE", "KDS-1200 PTTID", "KDS-1200 DOS", "UNKNOWN", "Mixed", "No", " Pri 1", " Pri 2", "",
    // 70
    " N Pri", "  N/A", "CONV", "TRNK", "SCAN", "COM1", "COM2", "American English", "Spanish", "French",
    // 80
    "Phone", "Memory", "-3 db", " 0 db", "+3 db", "+6 db", " 500", " 750", "1000", " 250",
    // 90
    " 375", "Auto Sense", "Headset Only", "5 KHz", "2.5 KHz", "Speaker Mic Only", "Exit Phone",
};

// Worked out while compiling, which is possible because both tables are constexpr; a pair that
// BlockFits turns down stops the build instead of showing up on a screen.
static_assert(BlockFits(kLabels, kOptionNames));

}  // namespace

// A const object at namespace scope is private to its source file by default; extern gives this
// one a name other files can link to. The tables themselves stay private in the unnamed namespace.
extern const LanguageBlock kEnglishBlock = {kLabels, kOptionNames};
