// The line between the PC and a simulated radio, with the interface box that
// loops every character the PC sends back to the PC's receiver (the echo of
// the half-duplex bus). Both ends put framed characters on one wire; each
// receiver samples it in its own format, so mismatched settings garble the
// traffic as a real wire does. Times are nanoseconds on the caller's clock.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/line_format.h"
#include "sim/sim_radio.h"
#include "sim/wire.h"

// One character put on the line.
struct LineEvent {
  int64_t start = 0;
  bool fromPc = false;
  uint8_t ch = 0;
  uint32_t bitRate = 0;
  uint8_t damage = kDamageNone;
};

class SimBus {
 public:
  explicit SimBus(std::shared_ptr<SimRadio> radio);

  SimRadio& Radio() { return *radio_; }

  // The PC's transmitter sends ch in format, no earlier than now and after
  // its previous character has left. Returns when this one has left.
  int64_t PcTransmit(uint8_t ch, const LineFormat& format, int64_t now);
  // Runs the line up to now: the radio hears and answers, and every
  // character the PC's receiver (in pcFormat) has complete by now is queued
  // in PcReceived, with its errors.
  void Advance(int64_t now, const LineFormat& pcFormat);
  std::deque<ReceivedChar>& PcReceived() { return pcReceived_; }

  // When something next happens: a character completes at either receiver,
  // or chatter is due. Nothing when the line is idle.
  std::optional<int64_t> NextEventAt(const LineFormat& pcFormat) const;
  // When the PC's last character has left.
  int64_t PcTransmitterFreeAt() const { return pcTxFree_; }

  // Every character put on the line, oldest first (the last 65536).
  const std::deque<LineEvent>& Traffic() const { return traffic_; }
  void ClearTraffic() { traffic_.clear(); }
  // The characters each side sent, in order.
  std::string PcSentText() const;
  std::string RadioSentText() const;

 private:
  void Put(const std::vector<RadioTransmission>& chars);
  void Log(const LineEvent& e);

  std::shared_ptr<SimRadio> radio_;
  Wire wire_;
  WireReceiver radioRx_{kHeardByRadio};
  WireReceiver pcRx_{kHeardByPc};
  int64_t pcTxFree_ = 0;
  std::deque<ReceivedChar> pcReceived_;
  std::deque<LineEvent> traffic_;
  std::vector<RadioTransmission> scratch_;
};
