#include "radio_rescue.h"

#include <unistd.h>

#include <csignal>

#include "core/program_reset.h"
#include "instrument/instrument_guard.h"
#include "platform/posix/bounded_child.h"
#include "platform/posix/line_platform.h"
#include "radiolink/radio_guard.h"

namespace {

// The test set's part: the connection, and each command's deadline, with room.
constexpr int kTestSetLimitMs = 6000;

// The guardian's world: the devices the program held, the machine's clock,
// nobody at the keys, and the program ending.
class RescuePlatform : public LinePlatform {
 public:
  using LinePlatform::LinePlatform;
  int EndRequest() const override { return SIGKILL; }
};

}  // namespace

void RescueRadio(std::span<const uint8_t> state, std::span<const uint8_t> testSet, std::unique_ptr<SerialPorts> ports) {
  RescuePlatform platform(std::move(ports));
  SetPlatform(&platform);
  ResetProgramState();
  MakeRadioSafeAfterProgram(state);
  if (!testSet.empty()) {
    // However long the radio took, the test set has its own time.
    alarm(kTestSetLimitMs / 1000 + 4);
    RunInChildWithin(kTestSetLimitMs, [&] { MakeTestSetSafeAfterProgram(testSet, platform.Serial()); });
  }
  SetPlatform(nullptr);
}
