// A simulated hand-held radio on the service bus: its 64 KiB memory with a
// consistent codeplug, the link state the PC's commands set (speed, stop,
// tune, receive test, transmitter key), a responder for every command, and
// the faults it can be told to make. It is driven character by character by
// a SimBus, which owns the line between it and the PC.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "sim/codeplug.h"
#include "sim/line_format.h"
#include "sim/sim_faults.h"
#include "sim/wire.h"

// One character the radio (or another talker on its bus) puts on the line.
struct RadioTransmission {
  int64_t start = 0;
  uint8_t ch = 0;
  uint8_t damage = kDamageNone;
  LineFormat format;
};

enum class RequestOutcome : uint8_t {
  Acknowledged,  // carried out and answered
  Refused,       // answered with a negative acknowledge
  Ignored,       // not answered (a fault)
};

// A request the radio heard in full, as it decoded it.
struct RequestRecord {
  int number = 0;  // the PC's request count when its lead byte was sent
  uint8_t opcode = 0;
  uint8_t count = 0;
  uint16_t address = 0;
  std::vector<uint8_t> data;
  RequestOutcome outcome = RequestOutcome::Acknowledged;
  uint8_t nakReason = 0;  // NakReason when refused
  uint32_t bitRate = 0;   // the speed it was heard at
  int64_t at = 0;         // when its last character was complete
};

class SimRadio {
 public:
  explicit SimRadio(RadioModel model = RadioModel::Vx27, bool blankSerial = false);

  RadioModel Model() const { return model_; }
  MemoryImage& Memory() { return memory_; }
  const MemoryImage& Memory() const { return memory_; }
  uint8_t Peek(uint16_t address) const { return memory_[address]; }
  uint16_t PeekWord(uint16_t address) const { return ReadWord(memory_, address); }
  void Poke(uint16_t address, uint8_t value) { memory_[address] = value; }
  // True once after a write command changed the memory.
  bool TakeMemoryChanged();

  // The link state the PC's commands left.
  uint32_t BitRate() const { return bitRate_; }
  bool Stopped() const { return stopped_; }
  bool TuneActive() const { return tuneActive_; }
  bool RxTestActive() const { return rxTestActive_; }
  bool Keyed() const { return keyed_; }
  bool Dead() const { return dead_; }
  // Switched off and on: 1200 bits per second, every link state cleared,
  // the working channel back on the radio's own.
  void PowerOn();
  // Another radio of the same model takes this one's place on the line: its
  // own memory with this serial number (ten characters) and other band
  // limits, answering in the link state this one was left in, as a radio
  // swapped while the program talks to the line would once it answers.
  void BecomeAnother(const char* serial);
  // The same radio with other firmware: another software version byte (a
  // second alignment block of another length), its identity block whole.
  void Reflash();

  // The memory of the radio a swap or reflash fault took off the line, as
  // it was then, and the request the radio that came back first heard (0:
  // none yet).
  const MemoryImage& MemoryTakenOff() const { return takenOff_; }
  // The memory of the radio that came back, as it came.
  const MemoryImage& MemoryPutBack() const { return putBack_; }
  int SwappedInAt() const { return swappedInAt_; }

  FaultPlan& Faults() { return faults_; }
  // Time between the last request character and the first reply character.
  void SetReplyDelayNs(int64_t ns) { replyDelayNs_ = ns; }

  // The requests heard, oldest first (the last 4096).
  const std::deque<RequestRecord>& Requests() const { return requests_; }
  void ClearRequests() { requests_.clear(); }
  // How many requests the PC has started (lead bytes it sent).
  int RequestsStarted() const { return started_; }
  // The signal strength reading at time t: strong while the working channel
  // is the scratch channel the PC tuned, weak otherwise; it wanders by a few
  // steps over time.
  uint8_t SignalReading(int64_t t) const;
  // A signal at the antenna (a test set's generator by cable): while tuned,
  // the reading is what it gives, when it gives one.
  void SetAntennaInput(std::function<std::optional<uint8_t>()> input) { antenna_ = std::move(input); }
  // The battery monitor's converter reading, as the battery (or a test
  // set's supply, by cable) gives it; without an input a charged pack's.
  uint8_t BatteryReading() const;
  void SetBatteryInput(std::function<std::optional<uint8_t>()> input) { battery_ = std::move(input); }
  static constexpr uint8_t kChargedPackReading = 176;  // 9.6 V

  // --- Used by SimBus ---
  // The PC has put ch on the line; returns its position in the current
  // request (0 for the lead byte), -1 before any request.
  int NotePcCharacter(uint8_t ch);
  // The format the radio's receiver is in for a character starting at t.
  LineFormat ListeningFormat(int64_t t);
  // A character the radio's receiver completed; any reply goes to out.
  void Hear(const ReceivedChar& c, std::vector<RadioTransmission>& out);
  // Characters of a busy bus up to until.
  void Chatter(int64_t until, std::vector<RadioTransmission>& out);
  // When the next chatter character starts, if any is due.
  std::optional<int64_t> NextChatterAt() const;
  // When the radio's last reply ends.
  int64_t ReplyEnd() const { return replyEnd_; }
  // Applies what the radio does after its reply (speed change, reset) up to t.
  void AdvanceTo(int64_t t);

 private:
  enum class Pending : uint8_t { None, SetSpeed, Reset };
  struct Outcome {
    RequestOutcome kind = RequestOutcome::Acknowledged;
    uint8_t nakReason = 0;
    std::vector<uint8_t> data;  // reply data bytes
  };

  void ResetLinkState();
  void Complete(int64_t at, std::vector<RadioTransmission>& out);
  Outcome Execute(RequestRecord& r);
  void SendReply(const RequestRecord& r, const Outcome& o, std::vector<RadioTransmission>& out);
  // The reply's characters at bit rate from t on; returns when the last has left.
  int64_t Transmit(const std::vector<uint8_t>& chars, size_t length, int64_t t, const RequestRecord& r,
                   std::vector<RadioTransmission>& out);
  uint8_t ReadMemory(uint16_t address, int64_t t);

  RadioModel model_;
  MemoryImage memory_;
  bool memoryChanged_ = false;
  FaultPlan faults_;
  int64_t replyDelayNs_ = 1000000;

  uint32_t bitRate_ = 1200;
  bool stopped_ = false, tuneActive_ = false, rxTestActive_ = false, keyed_ = false;
  bool dead_ = false;
  bool swapDue_ = false, reflashDue_ = false;
  int swaps_ = 0, swappedInAt_ = 0;
  MemoryImage takenOff_{}, putBack_{};

  // After the reply: what to apply, and when.
  Pending pending_ = Pending::None;
  uint32_t pendingRate_ = 1200;
  int64_t replyEnd_ = 0;
  // The true reply to the last request answered (what a stale reply repeats),
  // and a reply to send again before the next one.
  std::vector<uint8_t> lastReply_;
  std::vector<uint8_t> duplicate_;
  int64_t duplicateGapNs_ = 0;

  // The request being heard.
  bool collecting_ = false;
  bool damaged_ = false;
  int number_ = 0;
  std::vector<uint8_t> chars_;

  int started_ = 0;
  int lastHeard_ = 0;  // number of the last request heard in full
  int pcIndex_ = -1;
  int64_t lastTime_ = 0;
  std::deque<RequestRecord> requests_;

  // A busy bus.
  std::function<std::optional<uint8_t>()> antenna_, battery_;

  bool chattering_ = false;
  int64_t chatterNext_ = 0, chatterEnd_ = 0;
};
