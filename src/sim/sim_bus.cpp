/*
 * Carries characters between two transmitters and two receivers over one shared wire. PcTransmit()
 * places frames and moves the transmitter's free time; nothing is heard until Advance() decodes
 * the wire, first for the radio, then for the PC. The radio's answers go onto the wire between
 * those two steps, so the PC side can pick them up in the same call.
 */
#include "sim/sim_bus.h"

#include <algorithm>

namespace {
constexpr size_t kTrafficLimit = 65536;
}  // namespace

SimBus::SimBus(std::shared_ptr<SimRadio> radio) : radio_(std::move(radio)) {}

void SimBus::Log(const LineEvent& e) {
  traffic_.push_back(e);
  if (traffic_.size() > kTrafficLimit) traffic_.pop_front();
}

int64_t SimBus::PcTransmit(uint8_t ch, const LineFormat& format, int64_t now) {
  const int64_t start = std::max(now, pcTxFree_);
  // The radio must count the character before the request number is asked for, so that a lead byte
  // already belongs to the request it starts. The position is -1 before the first lead, which
  // keeps echo faults from matching.
  const int position = radio_->NotePcCharacter(ch);
  const int request = radio_->RequestsStarted();
  auto hits = [&](FaultKind kind) {
    const Fault* f = radio_->Faults().Find(kind, request);
    return position >= 0 && f != nullptr && f->PositionOr(0) == position;
  };
  // The interface box's loop back: what the PC hears of its own character.
  uint8_t audience = kHeardByBoth;
  if (hits(FaultKind::DropEcho)) {
    audience = kHeardByRadio;
  } else if (hits(FaultKind::CorruptEcho)) {
    // The true character then reaches the radio alone, and a changed copy in the same time slot
    // reaches the PC.
    audience = kHeardByRadio;
    wire_.Add(MakeFrame(static_cast<uint8_t>(ch ^ 0x01), format, start, kHeardByPc));
  } else if (hits(FaultKind::EchoParity)) {
    audience = kHeardByRadio;
    wire_.Add(MakeFrame(ch, format, start, kHeardByPc, kDamageParity));
  }
  wire_.Add(MakeFrame(ch, format, start, audience));
  Log(LineEvent{start, true, ch, format.BitRate(), kDamageNone});
  pcTxFree_ = start + format.FrameNs();
  return pcTxFree_;
}

void SimBus::Put(const std::vector<RadioTransmission>& chars) {
  for (const RadioTransmission& tx : chars) {
    // The radio does not hear itself.
    wire_.Add(MakeFrame(tx.ch, tx.format, tx.start, kHeardByPc, tx.damage));
    Log(LineEvent{tx.start, false, tx.ch, tx.format.BitRate(), tx.damage});
  }
}

void SimBus::Advance(int64_t now, const LineFormat& pcFormat) {
  ReceivedChar c;
  while (const std::optional<int64_t> edge = radioRx_.FindEdge(wire_, now)) {
    // Asking for the format at the edge's own time lets a due speed change take effect before this
    // character is sampled.
    const WireReceiver::Step step = radioRx_.Decode(wire_, *edge, radio_->ListeningFormat(*edge), now, c);
    if (step == WireReceiver::Step::Waiting) break;
    if (step == WireReceiver::Step::Char) {
      scratch_.clear();
      radio_->Hear(c, scratch_);
      Put(scratch_);
    }
  }
  radio_->AdvanceTo(now);
  scratch_.clear();
  // Chatter() stops short of its limit, so now + 1 includes a character due exactly at now.
  radio_->Chatter(now + 1, scratch_);
  Put(scratch_);

  while (const std::optional<int64_t> edge = pcRx_.FindEdge(wire_, now)) {
    const WireReceiver::Step step = pcRx_.Decode(wire_, *edge, pcFormat, now, c);
    if (step == WireReceiver::Step::Waiting) break;
    if (step == WireReceiver::Step::Char) pcReceived_.push_back(c);
  }
  // The receiver that lags still needs the wire from its hunt position on, so the earlier of the
  // two positions sets the limit.
  wire_.Forget(std::min(radioRx_.HuntFrom(), pcRx_.HuntFrom()));
}

std::optional<int64_t> SimBus::NextEventAt(const LineFormat& pcFormat) const {
  std::optional<int64_t> next = radio_->NextChatterAt();
  auto consider = [&](std::optional<int64_t> t) {
    if (t && (!next || *t < *next)) next = t;
  };
  consider(radioRx_.NextCompletion(wire_, LineFormat::Radio(radio_->BitRate())));
  consider(pcRx_.NextCompletion(wire_, pcFormat));
  return next;
}

std::string SimBus::PcSentText() const {
  std::string s;
  for (const LineEvent& e : traffic_) {
    if (e.fromPc) s.push_back(static_cast<char>(e.ch));
  }
  return s;
}

std::string SimBus::RadioSentText() const {
  std::string s;
  for (const LineEvent& e : traffic_) {
    if (!e.fromPc) s.push_back(static_cast<char>(e.ch));
  }
  return s;
}
