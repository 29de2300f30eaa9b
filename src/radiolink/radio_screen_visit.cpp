#include "radiolink/radio_screen_visit.h"

#include <algorithm>

#include "platform/platform.h"
#include "radiolink/bus_packet.h"
#include "radiolink/identification.h"
#include "radiolink/keying.h"
#include "radiolink/link_cancel.h"
#include "radiolink/link_reporter.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_guard.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_readout.h"
#include "record/service_record.h"
#include "radiolink/serial_driver.h"
#include "screen/keyboard.h"

namespace {

constexpr int kChunk = 16;
// The de-key on a screen with a transmitter line reads the test frequency first.
constexpr int kDekeyExchanges = 5;
constexpr int kDekeyTries = 3;
constexpr int kResetTries = 2;

struct VisitState {
  RadioScreenVisit* current = nullptr;
  bool identityStale = false;
  // The last visit's reset did not go through: the program tries again at its end.
  bool resetPending = false;
};
VisitState gVisit;

int Chunks(int bytes) { return (bytes + kChunk - 1) / kChunk; }

std::string IdentifiedSerial() {
  const Text<17>& serial = gRadioReadout.RadioSerialText;
  return serial.size() == kRadioSerialNumberSize ? serial.str() : std::string();
}

bool LinkTold() {
  const RadioLinkState& l = gRadioLink;
  return l.HighSpeedActive || l.StopSent || l.TuneActive || l.RxTestActive;
}

// The reset command at the line's present speed, then, when it did not go
// through, at the other one (a radio that missed a speed change hears only
// that); the line ends at 1200. True when a reset went through.
bool ResetAtEitherSpeed() {
  const bool fast = gSerialDriver.Timing.BusSpeed == 9600;
  bool ok = false;
  for (int i = 0; i < kResetTries && !ok; ++i) {
    if (i > 0) {
      // Silent at this speed is not gone, even on the program's way out: a
      // radio that missed a speed change or restarted hears only the other,
      // and it is one attempt.
      const bool other = !fast || gRadioLink.HighSpeedAllowed;
      if (other) SetBusSpeed(fast ? 1200 : 9600, kLineControl7E1);
    }
    ok = SendReset() == BusOk;
  }
  UseLowSpeed();
  return ok;
}

// Runs one step of the way out; an end request arriving in it does not stop
// the steps after it.
template <typename Step>
void Guarded(Step step) {
  try {
    step();
  } catch (const EndRequested&) {
  }
}

// The model code and software version bytes as identification read them;
// false too when they cannot be read.
bool SameModelAndVersion() {
  std::array<uint8_t, 3> bytes{};
  constexpr uint16_t kModelCode = kRadioVersionByte - 2;
  if (ReadRadioBlock(bytes, static_cast<int16_t>(bytes.size()), kModelCode) != BusOk) return false;
  const RadioReadoutState& r = gRadioReadout;
  return bytes[0] == r.RadioModelCode[0] && bytes[1] == r.RadioModelCode[1] && bytes[2] == r.RadioVersionByte;
}

}  // namespace

RadioScreenVisit::RadioScreenVisit(LinkOpening opening) : opening_(opening), outer_(gVisit.current) {
  gVisit.current = this;
}

RadioScreenVisit::~RadioScreenVisit() {
  gVisit.current = outer_;
  // The guardian no longer takes the radio for stopped by a visit open.
  KeepRadioGuardState();
}

void RadioScreenVisit::SettleWith(std::function<bool()> settle, int blockLength, std::function<OpenWrite()> open) {
  settle_ = std::move(settle);
  blockLength_ = blockLength;
  open_ = std::move(open);
}

void RadioScreenVisit::ReportKeyingOn(int channel) {
  reportsKeying_ = true;
  transmitterChannel_ = channel;
}

void RadioScreenVisit::Run(const std::function<void()>& body) {
  try {
    if (gVisit.identityStale) {
      // The radio on the line is not the one identified last: who it is,
      // its model and its pointers come first, as at the menu.
      if (IdentifiedToGoOn(IdentifyRadio())) {
        gVisit.identityStale = false;
      } else {
        wrongRadio_ = true;
      }
    }
    expected_ = IdentifiedSerial();
    // A write an earlier screen left open with its radio gone is settled
    // first, now that the radio may answer again.
    if (!wrongRadio_) SettleWriteLeftOpen();
    if (opening_ == LinkOpening::RadioSpeedFirst) {
      OpenLinkRadioSpeedFirst();
    } else {
      OpenLinkStopFirst();
    }
    PublishEndAllowance(false);
    body();
  } catch (const EndRequested&) {
    Exit(true);
    throw;
  }
  Exit(EndingProgram());
}

void RadioScreenVisit::PublishEndAllowance(bool ending) {
  int exchanges = kDekeyExchanges + 1 + kResetTries;
  int bytes = 0;
  if (blockLength_ > 0) {
    // Settling: the block, its checksum byte, and both read back.
    const int settle = Chunks(blockLength_) + 1 + Chunks(blockLength_ + 1);
    const int settleBytes = 2 * (blockLength_ + 1);
    exchanges += settle;
    bytes += settleBytes;
    // A write in progress finishes its block and checksum first.
    if (!ending) {
      exchanges += settle;
      bytes += settleBytes;
    }
  }
  ThePlatform().SetEndAllowanceMs(LinkAllowanceMs(exchanges, bytes));
}

void RadioScreenVisit::Dekey(bool ending) {
  const bool keyed = gRadioLink.KeyCommandSent || gKeyboard.TxTimerRunning || gRadioReadout.ScreenKeyed != 0;
  StopTxTimer();
  gRadioReadout.ScreenKeyed = 0;
  if (!keyed) return;
  for (int i = 0; i < kDekeyTries; ++i) {
    if (i == 0 && reportsKeying_ && !ending) {
      KeyTransmitter(Transmitter::Off, FrequencyFrom::Radio, transmitterChannel_);
    } else {
      DekeyTransmitter();
    }
    // On the way out of the program a radio that heard nothing of it gets
    // no more tries at this speed: the reset at either speed comes next.
    if (gBusStatusVariable == BusOk || gRadioLink.RadioAbsent || UnansweredWhileEnding()) break;
  }
}

void RadioScreenVisit::Exit(bool ending) {
  const EndKeepsLinkWork keep;
  PublishEndAllowance(true);
  Guarded([&] { Dekey(ending); });
  // Nothing is written to a radio that is not the one this visit read.
  if (!wrongRadio_) Guarded([&] { Settle(); });
  // A radio that followed a fall-back to the other speed did not hear the
  // de-key; the settling found it there: de-keyed before it is reset.
  if (gRadioLink.KeyCommandSent && !SilentSinceEndAsked()) Guarded([&] { Dekey(ending); });
  gVisit.resetPending = true;
  Guarded([&] { gVisit.resetPending = !ResetAtEitherSpeed(); });
  // The next screen asks a radio that has gone with all its attempts again;
  // the rest of the program's end does not.
  if (!EndingProgram()) gRadioLink.RadioAbsent = false;
  ThePlatform().SetEndAllowanceMs(LinkAllowanceMs(kDekeyExchanges + kResetTries, 0));
}

bool RadioScreenVisit::SettleNow() {
  if (wrongRadio_) return true;
  return Settle();
}

void RadioScreenVisit::WarnLeavingWithoutRadio() {
  gone_ = true;
  gRadioLink.RadioAbsent = true;
  (void)LinkReport().Ask({Question::RadioGone});
}

void RadioScreenVisit::AcceptSerial(const std::string& serial) {
  accepted_.push_back(serial);
  NoteSerialBeingWritten(std::span(reinterpret_cast<const uint8_t*>(serial.data()), serial.size()));
}

void RadioScreenVisit::SerialProgrammed(const std::string& serial) {
  gRadioReadout.RadioSerialText = serial;
  expected_ = serial;
  NoteKnownSerial(std::span(reinterpret_cast<const uint8_t*>(serial.data()), serial.size()));
}

bool RadioScreenVisit::MayWrite() {
  if (wrongRadio_) {
    LinkReport().Notice(LinkNotice::RadioNotIdentified);
    return false;
  }
  // Found gone on the program's way out, and silent since: not asked again.
  if (gone_ && SilentSinceEndAsked()) return false;
  const RadioLinkState& l = gRadioLink;
  // A radio another could have taken the place of, on a line left idle
  // long enough, is asked who it is again.
  const bool known = confirmed_ && failuresSeen_ == l.FailedExchanges && idleSpellsSeen_ == l.IdleSpells &&
                     !LineIdleNow() && !l.DeviceReopened;
  if (!known && !CheckRadio()) return false;
  // After a restart only the settling of the block goes out: what the screen
  // set up in the radio's working memory is gone with it.
  if (restarted_ && !settling_) {
    LinkReport().Notice(LinkNotice::RadioRestarted);
    return false;
  }
  return true;
}

bool RadioScreenVisit::ReadSerialAtEitherSpeed(std::string& serial) {
  std::array<uint8_t, kRadioSerialNumberSize> bytes{};
  const auto read = [&bytes] {
    return ReadRadioBlock(bytes, static_cast<int16_t>(bytes.size()), kRadioIdentityBlock) == BusOk;
  };
  bool ok = read();
  // Left unmade (Esc, an end): nothing was learnt of the radio's speed.
  if (!ok && gBusStatusVariable == BusCancelled) return false;
  if (!ok) {
    // A radio that restarted is back at its power-on 1200; one that heard
    // the PC's fall-back stays at 1200 too. One attempt is enough for a
    // radio that is there.
    const bool fast = gSerialDriver.Timing.BusSpeed == 9600;
    if (fast || gRadioLink.HighSpeedAllowed) {
      gRadioLink.RadioAbsent = true;
      SetBusSpeed(fast ? 1200 : 9600, kLineControl7E1);
      gRadioLink.HighSpeedActive = !fast;
      ok = read();
      restarted_ = restarted_ || ok;
    }
  }
  serial.assign(bytes.begin(), bytes.end());
  // The record shows who answered on a line that came back, or when it was another radio.
  if (ok && (gRadioLink.DeviceReopened || serial != expected_)) RecordBlockRead(kRadioIdentityBlock, bytes, bytes.size());
  return ok;
}

bool RadioScreenVisit::CheckRadio() {
  std::string serial;
  const bool restartedBefore = restarted_;
  if (!ReadSerialAtEitherSpeed(serial)) {
    // A read left unmade says nothing of the radio; only no write follows.
    if (gBusStatusVariable == BusCancelled) {
      confirmed_ = false;
      return false;
    }
    gone_ = true;
    confirmed_ = false;
    gRadioLink.RadioAbsent = true;
    LinkReport().Notice(LinkNotice::RadioNotAnswering);
    TellLeftApart();
    return false;
  }
  // Silent at both speeds and back: whatever the screen set up in it is
  // lost as after a restart, found at the line's speed or not.
  if (gone_) restarted_ = true;
  gone_ = false;
  if (expected_.empty()) expected_ = serial;
  const bool ownSerial = serial == expected_ || std::find(accepted_.begin(), accepted_.end(), serial) != accepted_.end();
  // Back from a restart with other software, the radio keeps its blocks
  // otherwise (the second block's length goes by the version byte): it is
  // another radio to this visit, whatever its serial number.
  if (!ownSerial || (restarted_ && !restartedBefore && !SameModelAndVersion())) {
    wrongRadio_ = true;
    gVisit.identityStale = true;
    (void)LinkReport().Ask({Question::OtherRadio});
    TellLeftApart();
    return false;
  }
  gRadioLink.DeviceReopened = false;
  NoteKnownSerial(std::span(reinterpret_cast<const uint8_t*>(serial.data()), serial.size()));
  confirmed_ = true;
  failuresSeen_ = gRadioLink.FailedExchanges;
  idleSpellsSeen_ = gRadioLink.IdleSpells;
  if (restarted_ && !restartedBefore) SettleRestartedRadio();
  return true;
}

void RadioScreenVisit::SettleRestartedRadio() {
  // The link as the screen opened it, then the block as it was.
  if (opening_ == LinkOpening::RadioSpeedFirst) {
    OpenLinkRadioSpeedFirst();
  } else {
    OpenLinkStopFirst();
  }
  failuresSeen_ = gRadioLink.FailedExchanges;
  idleSpellsSeen_ = gRadioLink.IdleSpells;
  // A settling under way goes on from here and tells at its end.
  if (!settling_) Settle();
}

bool RadioScreenVisit::Settle() {
  if (!settle_) return true;
  settling_ = true;
  const bool settled = settle_();
  settling_ = false;
  if (!settled) {
    TellLeftApart();
  } else if (restarted_) {
    LinkReport().Notice(LinkNotice::RadioRestarted);
  }
  return settled;
}

void RadioScreenVisit::TellLeftApart() {
  if (leftApartTold_ || !open_) return;
  const OpenWrite open = open_();
  if (open.block.empty()) return;
  leftApartTold_ = true;
  (void)LinkReport().Ask({Question::BlockLeftApart, open.block, expected_, open.archive});
}

RadioScreenVisit* CurrentRadioVisit() { return gVisit.current; }

bool RadioVisitAllowsWrite() { return gVisit.current == nullptr || gVisit.current->MayWrite(); }

bool RadioIdentityStale() { return gVisit.identityStale; }

void ResetRadioScreenVisitState() { gVisit = VisitState{}; }

int LinkAllowanceMs(int exchanges, int dataBytes) {
  const int speed = gSerialDriver.Timing.BusSpeed > 0 ? gSerialDriver.Timing.BusSpeed : 1200;
  // Ten bits a character; a byte travels as two characters, and each
  // exchange has about 26 characters of lead, header and checksum.
  const double charMs = 10.0 * 1000.0 / speed;
  constexpr int kFramingChars = 26;
  constexpr int kTurnaroundMs = 30;
  // Three times the line's own time for the retries, and one lost reply
  // (a second's wait for the lead byte) for every exchange.
  constexpr int kRetryFactor = 3;
  constexpr int kLostReplyMs = 1000;
  constexpr int kUnwindMs = 2000;
  const double perExchange = kRetryFactor * (kFramingChars * charMs + kTurnaroundMs) + kLostReplyMs;
  const double data = kRetryFactor * 2.0 * dataBytes * charMs;
  return kUnwindMs + static_cast<int>(exchanges * perExchange + data);
}

bool MakeRadioSafeAtEnd() {
  const EndKeepsLinkWork keep;
  // A radio that answered nothing of the end, the reset at either speed
  // included, hears nothing more, as after the guardian's first read.
  if (SilentSinceEndAsked()) {
    UseLowSpeed();
    gRadioLink.RadioAbsent = false;
    return false;
  }
  if (gRadioLink.KeyCommandSent) DekeyTransmitter();
  // A screen left with its radio gone may have left a write open: the
  // radio is asked who it is, settled when it is that one, and reset.
  const bool writeOpen = WriteLeftOpen();
  if (writeOpen) SettleWriteLeftOpen();
  if (LinkTold() || gVisit.resetPending || gRadioLink.ResetOwed || writeOpen) {
    gVisit.resetPending = !ResetAtEitherSpeed();
  } else {
    UseLowSpeed();
  }
  gRadioLink.RadioAbsent = false;
  return !gVisit.resetPending && !gRadioLink.KeyCommandSent;
}
