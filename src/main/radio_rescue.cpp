#include "radio_rescue.h"

#include <csignal>

#include "core/program_reset.h"
#include "platform/posix/line_platform.h"
#include "radiolink/radio_guard.h"

namespace {

// The guardian's world: the devices the program held, the machine's clock,
// nobody at the keys, and the program ending.
class RescuePlatform : public LinePlatform {
 public:
  using LinePlatform::LinePlatform;
  int EndRequest() const override { return SIGKILL; }
};

}  // namespace

void RescueRadio(std::span<const uint8_t> state, std::unique_ptr<SerialPorts> ports) {
  RescuePlatform platform(std::move(ports));
  SetPlatform(&platform);
  ResetProgramState();
  MakeRadioSafeAfterProgram(state);
  SetPlatform(nullptr);
}
