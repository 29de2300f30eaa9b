#pragma once
// Starts an automatic alignment against the simulated test set, the way
// each front end does it: vxlink's `align WHAT`, or vx27 walked through its
// menus to the automatic alignment screen its key opens.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <fstream>
#include <string>
#include <utility>

#include "end_to_end.h"

enum class Tool { Vxlink, Vx27 };

struct AutoAlignment {
  const char* vxlinkWhat;   // vxlink align's argument
  const char* menuKey;      // the key of the automatic alignment menu
  const char* screenTitle;  // the screen that key opens
};

// vxlink's process id is left in vxlink (vx27 runs in the end-to-end pane).
inline testing::AssertionResult StartAutoAlignment(EndToEnd& e, Tool tool, const AutoAlignment& a,
                                                   const std::string& address, pid_t& vxlink) {
  vxlink = -1;
  if (tool == Tool::Vxlink) {
    vxlink = e.StartInFolder({std::string(VX_BINARY_DIR) + "/tools/vxlink/vxlink", "--port", e.RadioLine(), "align",
                              a.vxlinkWhat, "--instrument", address});
    if (vxlink > 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "vxlink did not start";
  }
  std::ofstream(e.Folder() / "VX27.INS") << "instrument = \"" << address << "\"\n";
  if (!e.StartProgram()) return testing::AssertionFailure() << "vx27 did not start";
  if (!e.WaitForText("CONFIGURE COMPUTER")) return testing::AssertionFailure() << e.Screen();
  const std::pair<const char*, const char*> steps[] = {
      {"F10", "Press Any Key To Continue"}, {"Space", "MAIN MENU"},
      {"F2", "SERVICE MENU"},               {"F2", "ALIGNMENT MENU"},
      {"F6", "AUTOMATIC ALIGNMENT MENU"},   {a.menuKey, a.screenTitle},
  };
  for (const auto& [key, text] : steps) {
    if (!e.PressUntil(key, text)) return testing::AssertionFailure() << key << " did not open " << text << "\n" << e.Screen();
  }
  return testing::AssertionSuccess();
}
