/*
 * Walks the received bytes through a three-state machine that keeps its place between calls, and
 * appends each finished character with its error bits.
 */
#include "platform/posix/marked_input.h"

namespace {
constexpr uint8_t kOverrun = 0x02, kParity = 0x04, kFraming = 0x08;
}

void MarkedInputDecoder::Feed(std::span<const uint8_t> bytes, int framingErrors, int parityErrors, bool overrun,
                              uint8_t dataMask, std::deque<DeviceChar>& out) {
  uint8_t pending = overrun ? kOverrun : 0;
  // Clearing pending after the first character keeps the overrun bit off the later ones.
  auto put = [&](uint8_t ch, uint8_t errors) {
    out.push_back({static_cast<uint8_t>(ch & dataMask), static_cast<uint8_t>(pending | errors)});
    pending = 0;
  };
  for (const uint8_t b : bytes) {
    switch (state_) {
      case 0:
        if (b == 0xFF) state_ = 1;
        else put(b, 0);
        break;
      case 1:
        if (b == 0x00) {
          state_ = 2;
        } else {
          // 0xFF 0xFF is a plain 0xFF; anything else cannot follow a mark.
          put(0xFF, 0);
          if (b != 0xFF) put(b, 0);
          state_ = 0;
        }
        break;
      default:
        // Framing errors are used up first: with one of each counted, the first marked character
        // gets 0x08 and the second 0x04.
        if (framingErrors > 0) {
          --framingErrors;
          put(b, kFraming);
        } else {
          if (parityErrors > 0) --parityErrors;
          put(b, kParity);
        }
        state_ = 0;
        break;
    }
  }
}
