/*
 * Plays a radio on the bus: it collects request characters, executes complete requests on a memory
 * image and emits timed reply characters, bent by the armed faults. NotePcCharacter() numbers
 * requests as the PC sends them and decides whether the radio is present; Hear() later gets what
 * was decoded from the line and passes a full frame through Complete(), Execute() and SendReply().
 * Time moves forward through AdvanceTo(), which applies a speed change or reset once the reply
 * that acknowledged it has ended. Chatter() runs beside this and starts from the last request
 * heard.
 */
#include "sim/sim_radio.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <span>
#include <utility>

#include "sim/radio_protocol.h"

namespace {
constexpr size_t kRequestLogLimit = 4096;
// Another talker on the bus at 9600 bits per second, sending mostly spaces:
// a receiver at 9600 gets a character every 10 bit times and one at 1200 gets
// a garbled one about every 9 ms, so neither sees 14 quiet bit times.
constexpr uint8_t kChatterChar = 0x00;
constexpr uint32_t kChatterRate = 9600;
}  // namespace

SimRadio::SimRadio(RadioModel model, bool blankSerial)
    : model_(model), memory_(BuildCodeplug(CodeplugOptions{model, blankSerial})) {}

bool SimRadio::TakeMemoryChanged() { return std::exchange(memoryChanged_, false); }

// Memory survives a reset except for one word: the control block's first word points to the
// channel slot, and the home record is written into that slot, not into the control block.
void SimRadio::ResetLinkState() {
  bitRate_ = 1200;
  stopped_ = tuneActive_ = rxTestActive_ = keyed_ = false;
  pending_ = Pending::None;
  collecting_ = false;
  // The radio goes back to its own channel.
  const uint16_t control = ReadWord(memory_, kControlBlockPointerAddress);
  WriteWord(memory_, ReadWord(memory_, control), kHomeChannelRecord);
}

void SimRadio::PowerOn() {
  ResetLinkState();
  dead_ = false;
}

// Copies at most 10 characters of serial, stopping early at its terminating zero. FixChecksums()
// has to come after both changes, or the new image would carry checksums for the old contents.
void SimRadio::BecomeAnother(const char* serial) {
  CodeplugOptions options;
  options.model = model_;
  memory_ = BuildCodeplug(options);
  for (int i = 0; i < 10 && serial[i] != 0; ++i) memory_[static_cast<size_t>(kIdentityAddress + i)] = static_cast<uint8_t>(serial[i]);
  // A receive upper limit of its own, so that a block of the first radio
  // written into it shows.
  WriteWord(memory_, kBandLimitAddress + 14, static_cast<uint16_t>(ReadWord(memory_, kBandLimitAddress + 14) - 100));
  FixChecksums(memory_);
  memoryChanged_ = true;
}

void SimRadio::Reflash() {
  // Another software version: its second block has another length, and the
  // new firmware keeps the identity block whole; the rest stays as it was.
  uint8_t& version = memory_[kIdentityAddress + 13];
  // Two reflashes in a row alternate: 0x31 becomes 0x10, and 0x10 becomes 0x31.
  version = version > 0x10 ? 0x10 : 0x31;
  memory_[kIdentityAddress + kIdentityLength] = BlockChecksumAt(memory_, kIdentityAddress, kIdentityLength);
  memoryChanged_ = true;
}

// The radio counts as tuned when the word in the channel slot equals the one at control + 0x1B. An
// antenna reading is used in that case alone, and if it yields nothing the built-in wander stands
// in. At t = 600 ms the step is 3, so the result is 145 when tuned and 41 when not.
uint8_t SimRadio::SignalReading(int64_t t) const {
  const uint16_t control = ReadWord(memory_, kControlBlockPointerAddress);
  const uint16_t slot = ReadWord(memory_, control);
  const bool tuned = ReadWord(memory_, slot) == ReadWord(memory_, static_cast<uint16_t>(control + 0x1B));
  static constexpr int kWander[8] = {0, 1, 2, 3, 2, 1, 0, -1};
  const int64_t step = t / 200000000;  // a new value every 0.2 s
  if (tuned && antenna_) {
    if (const std::optional<uint8_t> r = antenna_()) return *r;
  }
  return static_cast<uint8_t>((tuned ? 142 : 38) + kWander[step % 8]);
}

// Runs when the PC sends a character, before the radio hears it. Returns the character's position
// in its request, 0 for the lead and -1 before the first lead.
int SimRadio::NotePcCharacter(uint8_t ch) {
  if (ch == kRequestLead) {
    ++started_;
    pcIndex_ = 0;
    // A fault may cover several requests, but the speed flips at the first one only; flipping at
    // each would undo it. A pending change is dropped, as it would otherwise overwrite the new
    // rate later.
    if (const Fault* f = faults_.Find(FaultKind::SpeedSwitch, started_); f && f->request == started_) {
      bitRate_ = bitRate_ == 9600 ? 1200 : 9600;
      pending_ = Pending::None;
    }
    // Off the line, a radio is as good as dead; the one put back is another.
    const bool reflash = faults_.Find(FaultKind::Reflash, started_) != nullptr;
    const bool away = reflash || faults_.Find(FaultKind::Swap, started_) != nullptr;
    // swapDue_ stays set for the whole absence, so takenOff_ keeps the memory as it was at the
    // first missed request.
    if (away && !swapDue_) {
      takenOff_ = memory_;
      swapDue_ = true;
      reflashDue_ = reflash;
    }
    const bool dead = away || faults_.Find(FaultKind::Dead, started_) != nullptr;
    // The first request that no absence covers brings the radio back. With "swap:2:3" requests 2,
    // 3 and 4 meet a dead radio, and request 5 is heard by the new one.
    if (dead_ && !dead) {
      if (std::exchange(swapDue_, false)) {
        if (reflashDue_) {
          Reflash();
        } else {
          char serial[11];
          // Four letters and six digits fill the 10 characters plus the terminator; the modulo
          // keeps the number to six digits. The first replacement is OTHR000001.
          std::snprintf(serial, sizeof serial, "OTHR%06u", static_cast<unsigned>(++swaps_) % 1000000u);
          BecomeAnother(serial);
        }
        swappedInAt_ = started_;
        // Copied before PowerOn(), which rewrites the channel slot.
        putBack_ = memory_;
      }
      PowerOn();
    }
    if (dead) collecting_ = false;
    dead_ = dead;
  } else if (pcIndex_ >= 0) {
    ++pcIndex_;
  }
  return pcIndex_;
}

// Applies a pending change once t reaches the end of the reply, so the acknowledgement itself
// still leaves at the old speed. lastTime_ does not move back when an earlier t is passed.
void SimRadio::AdvanceTo(int64_t t) {
  lastTime_ = std::max(lastTime_, t);
  if (pending_ == Pending::None || t < replyEnd_) return;
  if (pending_ == Pending::SetSpeed) {
    bitRate_ = pendingRate_;
  } else {
    ResetLinkState();
  }
  pending_ = Pending::None;
}

LineFormat SimRadio::ListeningFormat(int64_t t) {
  AdvanceTo(t);
  return LineFormat::Radio(bitRate_);
}

// Gathers one request, without its lead, until its length is reached. A lead restarts the
// collection at any point; encoded bytes use 0x30 to 0x3F, so it cannot be mistaken for data.
void SimRadio::Hear(const ReceivedChar& c, std::vector<RadioTransmission>& out) {
  AdvanceTo(c.at);
  // Deaf while dead and while it answers (a half-duplex transceiver).
  if (dead_ || c.at < replyEnd_) return;
  if (c.errors & kFramingError) {
    // A character sent at 1200 bits per second looks like a framing error at
    // 9600: the radio takes it as the PC falling back and follows.
    bitRate_ = 1200;
    collecting_ = false;
    return;
  }
  if (c.ch == kRequestLead) {
    collecting_ = true;
    damaged_ = (c.errors & kParityError) != 0;
    number_ = started_;
    chars_.clear();
    return;
  }
  if (!collecting_) return;
  if (c.errors & kParityError) damaged_ = true;
  chars_.push_back(c.ch);
  // Ten characters make the five header bytes, enough to know the length. Speed requests need 10 +
  // 2 * (2 + 1) = 16 characters. An unknown opcode counts as having no data, so it completes at 12
  // and can be refused instead of leaving the radio waiting.
  if (chars_.size() < 10) return;
  const uint8_t opcode = DecodePair(chars_[2], chars_[3]);
  const uint8_t count = DecodePair(chars_[4], chars_[5]);
  const size_t need = 10 + 2 * (static_cast<size_t>(RequestDataLength(opcode, count).value_or(0)) + 1);
  if (chars_.size() == need) Complete(c.at, out);
}

// The caller guarantees at least 12 characters, hence five header bytes and a checksum, which
// makes the slice for r.data valid.
void SimRadio::Complete(int64_t at, std::vector<RadioTransmission>& out) {
  collecting_ = false;
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < chars_.size(); i += 2) bytes.push_back(DecodePair(chars_[i], chars_[i + 1]));
  RequestRecord r;
  r.number = number_;
  r.opcode = bytes[1];
  r.count = bytes[2];
  r.address = static_cast<uint16_t>(bytes[3] << 8 | bytes[4]);
  r.data.assign(bytes.begin() + 5, bytes.end() - 1);
  r.bitRate = bitRate_;
  r.at = at;

  unsigned sum = 0;
  for (uint8_t b : bytes) sum += b;
  Outcome o;
  // The order decides which reason is reported: silence beats everything, and a parity error is
  // named before the checksum it may also have spoiled. Execute() runs only when none of these
  // apply, so a refused request here changes no memory.
  if (faults_.Find(FaultKind::NoReply, r.number)) {
    o.kind = RequestOutcome::Ignored;
  } else if (damaged_) {
    o = Outcome{RequestOutcome::Refused, kNakParity, {}};
  } else if ((sum & 0xFF) != 0) {
    o = Outcome{RequestOutcome::Refused, kNakChecksum, {}};
  } else if (bytes[0] != 0x00) {
    // Every opcode word in use has 0x00 as its high byte.
    o = Outcome{RequestOutcome::Refused, kNakBadOpcode, {}};
  } else if (faults_.Find(FaultKind::Nak, r.number)) {
    o = Outcome{RequestOutcome::Refused, kNakRefused, {}};
  } else {
    o = Execute(r);
  }
  // Counts ignored requests too, so chatter armed for the next request can begin even after an
  // unanswered one.
  lastHeard_ = std::max(lastHeard_, r.number);
  r.outcome = o.kind;
  r.nakReason = o.nakReason;
  if (o.kind != RequestOutcome::Ignored) SendReply(r, o, out);
  requests_.push_back(std::move(r));
  if (requests_.size() > kRequestLogLimit) requests_.pop_front();
}

uint8_t SimRadio::BatteryReading() const {
  if (battery_) {
    if (const std::optional<uint8_t> r = battery_()) return *r;
  }
  return kChargedPackReading;
}

// The signal and battery cells are refreshed in the image as they are read, without setting
// memoryChanged_. Other addresses return what is stored.
uint8_t SimRadio::ReadMemory(uint16_t address, int64_t t) {
  const uint16_t control = ReadWord(memory_, kControlBlockPointerAddress);
  const uint16_t reading = static_cast<uint16_t>(ReadWord(memory_, static_cast<uint16_t>(control + 0x21)) + 2);
  if (address == reading) memory_[address] = SignalReading(t);
  // The battery monitor is made when it is read, against the thresholds held.
  const uint16_t monitor = ReadWord(memory_, static_cast<uint16_t>(control + 0x23));
  if (address == monitor || address == static_cast<uint16_t>(monitor + 1)) {
    const uint8_t battery = BatteryReading();
    const uint16_t second = ReadWord(memory_, kSecondBlockPointerAddress);
    uint8_t flags = 0;
    for (int i = 0; i < 4; ++i) {
      // Bit i is set when the reading is strictly below threshold i. A reading of 100 against 90,
      // 95, 105 and 110 gives flags 0x0C.
      if (battery < memory_[static_cast<uint16_t>(second + 0x16 + i)]) flags = static_cast<uint8_t>(flags | (1 << i));
    }
    memory_[monitor] = battery;
    memory_[static_cast<uint16_t>(monitor + 1)] = flags;
  }
  return memory_[address];
}

// The cases that look at r.data[1] rely on RequestDataLength() giving those opcodes two data bytes
// whatever the count byte says. Reset and speed changes are only noted here, so that the reply
// goes out first.
SimRadio::Outcome SimRadio::Execute(RequestRecord& r) {
  const Outcome refused{RequestOutcome::Refused, kNakBadOpcode, {}};
  Outcome ok;
  switch (r.opcode) {
    case kOpStop:
      stopped_ = true;
      return ok;
    case kOpReset:
      pending_ = Pending::Reset;
      return ok;
    case kOpSpeed:
      // 0x33 asks for 1200 bits per second; 0x30, and the 0x04 of the PC's
      // bus recovery, for 9600. The switch follows the reply.
      if (r.data[1] == 0x33) {
        pendingRate_ = 1200;
      } else if (r.data[1] == 0x30 || r.data[1] == 0x04) {
        pendingRate_ = 9600;
      } else {
        return refused;
      }
      pending_ = Pending::SetSpeed;
      return ok;
    case kOpTune:
      tuneActive_ = true;
      return ok;
    case kOpRxTest:
      rxTestActive_ = (r.data[1] & 0x80) != 0;
      return ok;
    case kOpKey:
      if (r.data[1] == 0x01) {
        keyed_ = true;
      } else if (r.data[1] == 0x81) {
        keyed_ = false;
      } else {
        return refused;
      }
      return ok;
    case kOpWrite:
    case kOpWriteRam:
      if (r.count == 0) return refused;
      // The first data byte is not stored. A count of 5 at 0x1000 writes four bytes, 0x1000 to
      // 0x1003, and addresses wrap past 0xFFFF. Writing a value already held does not mark the
      // memory as changed.
      for (size_t i = 1; i < r.data.size(); ++i) {
        uint8_t& cell = memory_[static_cast<uint16_t>(r.address + i - 1)];
        if (cell != r.data[i]) memoryChanged_ = true;
        cell = r.data[i];
      }
      return ok;
    case kOpRead:
      if (r.count == 0) return refused;
      // A status byte, then count - 1 memory bytes.
      ok.data.push_back(0x00);
      for (int i = 0; i + 1 < r.count; ++i) ok.data.push_back(ReadMemory(static_cast<uint16_t>(r.address + i), r.at));
      return ok;
    default:
      return refused;
  }
}

// Builds the reply, applies the faults that alter it as a whole, and schedules it. Character
// faults are left to Transmit().
void SimRadio::SendReply(const RequestRecord& r, const Outcome& o, std::vector<RadioTransmission>& out) {
  std::vector<uint8_t> chars;
  uint16_t named = r.address;
  if (const Fault* f = faults_.Find(FaultKind::Misaddressed, r.number)) {
    named = static_cast<uint16_t>(r.address + f->PositionOr(1));
  }
  if (o.kind == RequestOutcome::Refused) {
    const uint8_t reason[1] = {o.nakReason};
    chars = EncodeReply(kNakOpcode, r.address, reason);
  } else if (const Fault* f = faults_.Find(FaultKind::ShortReply, r.number); f && !o.data.empty()) {
    // Cutting before encoding gives the short reply a matching count and checksum. By default one
    // byte is lost: five data bytes become four.
    const size_t keep = static_cast<size_t>(std::clamp<int>(f->PositionOr(static_cast<int>(o.data.size()) - 1), 0,
                                                            static_cast<int>(o.data.size())));
    chars = EncodeReply(r.opcode, named, std::span<const uint8_t>(o.data.data(), keep));
  } else {
    chars = EncodeReply(r.opcode, named, o.data);
  }
  // The reply to this request is remembered even when a stale one is sent in its place, so the
  // next stale answer is again one request behind. With no earlier reply nothing is sent.
  const std::vector<uint8_t> previous = std::exchange(lastReply_, chars);
  if (faults_.Find(FaultKind::StaleReply, r.number)) {
    chars = previous;
    if (chars.empty()) return;
  }
  const int last = static_cast<int>(chars.size()) - 1;
  size_t length = chars.size();
  if (const Fault* f = faults_.Find(FaultKind::TruncateReply, r.number)) {
    // The upper bound is one less than the full length, so at least the final character is
    // missing.
    length = static_cast<size_t>(std::clamp(f->PositionOr(6), 0, last));
  }
  int64_t t = r.at + replyDelayNs_;
  if (!duplicate_.empty()) {
    // The earlier reply comes first; this one follows after the gap.
    t = Transmit(duplicate_, duplicate_.size(), t, r, out) + duplicateGapNs_;
    duplicate_.clear();
  }
  // The radio stays deaf until this time, which also spans any duplicate sent ahead of the reply.
  replyEnd_ = Transmit(chars, length, t, r, out);
  if (const Fault* f = faults_.Find(FaultKind::DuplicateReply, r.number)) {
    duplicate_ = chars;
    duplicateGapNs_ = static_cast<int64_t>(f->PositionOr(5)) * 1000000;
  }
}

// Sends the first length characters back to back from t and returns when the last has ended. A
// fault position beyond the frame falls on its final character, which a truncated reply does not
// reach.
int64_t SimRadio::Transmit(const std::vector<uint8_t>& chars, size_t length, int64_t t, const RequestRecord& r,
                           std::vector<RadioTransmission>& out) {
  const int last = static_cast<int>(chars.size()) - 1;
  int corrupt = -1, parity = -1, framing = -1;
  if (const Fault* f = faults_.Find(FaultKind::CorruptReply, r.number)) corrupt = std::min(f->PositionOr(1), last);
  if (const Fault* f = faults_.Find(FaultKind::ReplyParity, r.number)) parity = std::min(f->PositionOr(1), last);
  if (const Fault* f = faults_.Find(FaultKind::ReplyFraming, r.number)) framing = std::min(f->PositionOr(1), last);

  const bool wrongSpeed = faults_.Find(FaultKind::WrongSpeed, r.number) != nullptr;
  const LineFormat format = LineFormat::Radio(wrongSpeed ? (bitRate_ == 9600 ? 1200 : 9600) : bitRate_);
  for (size_t i = 0; i < length; ++i, t += format.FrameNs()) {
    RadioTransmission tx;
    tx.start = t;
    tx.ch = chars[i];
    tx.format = format;
    const int pos = static_cast<int>(i);
    // The checksum was computed earlier, so it no longer matches. At the default position 1 a 0x30
    // becomes 0x31, and the first header byte decodes as 0x10 instead of 0x00.
    if (pos == corrupt) tx.ch ^= 0x01;
    if (pos == parity) tx.damage |= kDamageParity;
    if (pos == framing) tx.damage |= kDamageStop;
    out.push_back(tx);
  }
  return t;
}

// Emits the characters that start before until. chatterNext_ carries over between calls, so
// successive calls continue without gaps or repeats. A new spell waits for the current reply to
// end.
void SimRadio::Chatter(int64_t until, std::vector<RadioTransmission>& out) {
  if (!chattering_) {
    const std::optional<Fault> busy = faults_.TakeBusy(lastHeard_ + 1);
    if (!busy) return;
    chattering_ = true;
    chatterNext_ = std::max(replyEnd_, lastTime_);
    chatterEnd_ = busy->times == 0 ? std::numeric_limits<int64_t>::max()
                                   : chatterNext_ + static_cast<int64_t>(busy->times) * 1000000;
  }
  const LineFormat format = LineFormat::Radio(kChatterRate);
  while (chatterNext_ < until && chatterNext_ < chatterEnd_) {
    out.push_back(RadioTransmission{chatterNext_, kChatterChar, kDamageNone, format});
    chatterNext_ += format.FrameNs();
  }
  // Ending the spell lets a later call take the next armed one.
  if (chatterNext_ >= chatterEnd_) chattering_ = false;
}

std::optional<int64_t> SimRadio::NextChatterAt() const {
  if (chattering_) return chatterNext_;
  // The same start time that Chatter() will choose, found without using up the spell.
  if (faults_.BusyDue(lastHeard_ + 1)) return std::max(replyEnd_, lastTime_);
  return std::nullopt;
}
