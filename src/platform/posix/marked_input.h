// Received bytes of a serial device whose line discipline marks damaged
// characters (PARMRK: 0xFF 0x00 c for a character c with a parity or framing
// error, 0xFF 0xFF for a plain 0xFF), turned back into characters with the
// line status error bits of a UART.
#pragma once

#include <cstdint>
#include <deque>
#include <span>

struct DeviceChar {
  uint8_t ch;
  uint8_t errors;  // line status bits: 0x02 overrun, 0x04 parity, 0x08 framing
};

class MarkedInputDecoder {
 public:
  // Decodes one batch as read from the device. framingErrors and
  // parityErrors are the device's own counts for this batch (where it keeps
  // them), which tell the kind of each marked character in turn; a marked
  // character beyond them counts as a parity error. overrun marks the first
  // character of the batch: characters were lost before it. dataMask keeps
  // the data bits of the line's character size. A mark split across batches
  // is completed by the next one.
  void Feed(std::span<const uint8_t> bytes, int framingErrors, int parityErrors, bool overrun, uint8_t dataMask,
            std::deque<DeviceChar>& out);
  void Reset() { state_ = 0; }

 private:
  int state_ = 0;  // 1 after 0xFF, 2 after 0xFF 0x00
};
