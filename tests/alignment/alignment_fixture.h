// Scenario tests of the alignment screens: the simulated radio identified
// first (its pointers read), keys given time to arrive after the radio
// traffic they follow, and the radio's blocks checked for consistency.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "radio_scenario.h"
#include "radiolink/identification.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "sim/codeplug.h"
#include "ui/menu_bar_numbers.h"

class AlignmentTest : public RadioScenarioTest {
 protected:
  // Long enough for any radio traffic, a keying's two seconds and a status
  // message's two seconds, and well inside the transmit time-out.
  static constexpr int kSettleMs = 20000;

  void SetUp() override {
    RadioScenarioTest::SetUp();
    SelectRegion(WholeScreenRegion);
    SetColorsNormal();
    ClearRegion();
    SelectRegion(WorkRegion);
  }
  void Identify() {
    gKeyboard.CurrentKey = KeyNone;
    ASSERT_TRUE(IdentifiedToGoOn(IdentifyRadio())) << GridDump();
    ForgetRequests();
  }
  // Each key after a pause in which whatever the screen does first is done.
  void Press(std::string_view names) {
    size_t pos = 0;
    while (pos < names.size()) {
      const size_t end = std::min(names.find(' ', pos), names.size());
      if (end > pos) {
        Pause(kSettleMs);
        Keys(names.substr(pos, end - pos));
      }
      pos = end + 1;
    }
    Pause(kSettleMs);
  }
  // Runs a screen to its end: the signal it was ended with, -1 when it
  // returned, -2 when it waited for a key the script did not have.
  static int RunToEnd(const std::function<void()>& screen) {
    try {
      screen();
      return -1;
    } catch (const EndRequested& end) {
      return end.signal;
    } catch (const ScriptEnded&) {
      return -2;
    }
  }
  // Runs the screen until the keys are used up; true when it was still open.
  bool Run(void (*screen)(MenuBarNumber)) {
    return RunUntilScriptEnds([screen] { screen(kAlignmentBar); });
  }
  // The checksum byte at address + length matches the bytes before it.
  bool ChecksumHolds(uint16_t address, int length) {
    return Radio().Peek(static_cast<uint16_t>(address + length)) == BlockChecksumAt(Radio().Memory(), address, length);
  }
  // Request n from now fails (times requests in a row; 0: all that follow).
  void FailRequest(int n, int times = 0, FaultKind kind = FaultKind::Nak) {
    Fault f;
    f.kind = kind;
    f.request = Radio().RequestsStarted() + n;
    f.times = times;
    Radio().Faults().Add(f);
  }
  std::vector<std::string> HeardSince(size_t first) const {
    const std::vector<std::string> all = Heard();
    return first < all.size() ? std::vector<std::string>(all.begin() + static_cast<long>(first), all.end())
                              : std::vector<std::string>{};
  }
};
