#include "radiolink/radio_guard.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "base/fixed_text.h"
#include "files/configuration.h"
#include "platform/guardian.h"
#include "platform/platform.h"
#include "platform/serial_ports.h"
#include "radiolink/keying.h"
#include "radiolink/link_cancel.h"
#include "radiolink/radio_blocks.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_memory_map.h"
#include "radiolink/radio_readout.h"
#include "radiolink/radio_screen_visit.h"
#include "radiolink/serial_driver.h"
#include "record/service_record.h"

namespace {

constexpr uint32_t kStateMark = 0x56584731;  // "VXG1"
// The longest block with its checksum byte that a screen writes is 61 bytes.
constexpr size_t kMaxBlock = 128;
constexpr size_t kMaxPath = 1024;
constexpr size_t kSerials = 3;
// How long, on the line's clock, the rescue goes round (the serial number at
// either speed, then de-key and reset) before it leaves a radio that keeps
// failing it: longer than a noisy line's run of lost or damaged exchanges
// (a lost reply costs a second), short enough that a radio gone silent
// keeps the guardian seconds, not minutes.
constexpr int64_t kRescueSpanNs = 12'000'000'000;

// Plain bytes, so that it can be copied into the guardian's memory as it is.
struct KeptState {
  uint32_t mark = kStateMark;
  uint8_t radioPort = 1;
  uint16_t busSpeed = 1200;
  bool highSpeedAllowed = true, highSpeedActive = false, stopSent = false, tuneActive = false, rxTestActive = false;
  bool keyCommandSent = false;
  bool visitOpen = false;
  bool resetOwed = false, radioReplied = false, silentAtEnd = false, exchangeUnderWay = false;
  // The serial numbers the radio on the line may answer with: the radio
  // identified, and during a write to the identity block its serial before
  // and after.
  uint8_t serialCount = 0;
  std::array<std::array<char, kRadioSerialNumberSize>, kSerials> serials{};
  bool writeOpen = false, settleToBefore = false;
  uint16_t writeAddress = 0, writeLength = 0;  // the checksum byte included
  std::array<uint8_t, kMaxBlock> before{}, written{};
  bool searchOpen = false;
  uint16_t searchAddress = 0, searchLength = 0;  // the checksum byte included
  std::array<uint8_t, kMaxBlock> found{};
  int64_t visit = 0, keying = 0;
  uint64_t keyedAtMs = 0;
  std::array<char, kMaxPath> recordPath{}, archive{};
};
static_assert(std::is_trivially_copyable_v<KeptState>);

struct GuardedWrite {
  bool open = false, settleToBefore = false;
  uint16_t address = 0;
  std::vector<uint8_t> before, written;
  // The serial number of the radio written to, as known when the write began.
  std::string serial;
};
GuardedWrite gGuardedWrite;

struct GuardedSearch {
  bool open = false;
  uint16_t address = 0;
  std::vector<uint8_t> found;
};
GuardedSearch gGuardedSearch;

std::vector<uint8_t> gGuardedSerial;

std::string SerialOf(std::span<const uint8_t> bytes) {
  if (bytes.size() < kRadioSerialNumberSize) return "";
  return std::string(bytes.begin(), bytes.begin() + kRadioSerialNumberSize);
}

// The radio the write goes to: the one named by GuardedRadioIs, or else the
// radio identified.
std::string SerialWrittenTo() {
  if (!gGuardedSerial.empty()) return SerialOf(gGuardedSerial);
  const Text<17>& serial = gRadioReadout.RadioSerialText;
  if (serial.size() != kRadioSerialNumberSize || RadioIdentityStale()) return "";
  return serial.str();
}

// True when a radio answering with serial is the one the write went to; a
// serial number write cut short may have left either serial in it.
bool WriteIsFor(const GuardedWrite& w, const std::string& serial) {
  if (serial.empty()) return false;
  if (serial == w.serial) return true;
  return w.address == kRadioIdentityBlock && (serial == SerialOf(w.before) || serial == SerialOf(w.written));
}

void AddSerial(KeptState& s, std::span<const uint8_t> bytes) {
  if (bytes.size() < kRadioSerialNumberSize || s.serialCount >= kSerials) return;
  std::memcpy(s.serials[s.serialCount++].data(), bytes.data(), kRadioSerialNumberSize);
}

KeptState StateNow() {
  KeptState s;
  s.radioPort = gConfig.RadioPort == 2 ? 2 : 1;
  s.busSpeed = gSerialDriver.Timing.BusSpeed;
  const RadioLinkState& l = gRadioLink;
  s.highSpeedAllowed = l.HighSpeedAllowed;
  s.highSpeedActive = l.HighSpeedActive;
  s.stopSent = l.StopSent;
  s.tuneActive = l.TuneActive;
  s.rxTestActive = l.RxTestActive;
  s.keyCommandSent = l.KeyCommandSent;
  s.resetOwed = l.ResetOwed;
  s.radioReplied = l.RadioReplied;
  s.exchangeUnderWay = l.ExchangeUnderWay;
  s.silentAtEnd = SilentSinceEndAsked();
  s.visitOpen = CurrentRadioVisit() != nullptr;
  const Text<17>& serial = gRadioReadout.RadioSerialText;
  if (serial.size() == kRadioSerialNumberSize && !RadioIdentityStale()) {
    AddSerial(s, std::span(reinterpret_cast<const uint8_t*>(serial.view().data()), kRadioSerialNumberSize));
  }
  AddSerial(s, gGuardedSerial);
  const GuardedWrite& w = gGuardedWrite;
  // A write left open on a radio that is no longer the one identified is
  // not settled on the radio identified now.
  const bool forThisRadio = std::any_of(s.serials.begin(), s.serials.begin() + s.serialCount, [&w](const auto& k) {
    return WriteIsFor(w, std::string(k.data(), kRadioSerialNumberSize));
  });
  if (w.open && (forThisRadio || w.serial.empty()) && w.before.size() == w.written.size() &&
      w.written.size() <= kMaxBlock) {
    s.writeOpen = true;
    s.settleToBefore = w.settleToBefore;
    s.writeAddress = w.address;
    s.writeLength = static_cast<uint16_t>(w.written.size());
    std::copy(w.before.begin(), w.before.end(), s.before.begin());
    std::copy(w.written.begin(), w.written.end(), s.written.begin());
    // A serial number write cut short may leave either serial in the radio.
    if (w.address == kRadioIdentityBlock) {
      AddSerial(s, w.before);
      AddSerial(s, w.written);
    }
  }
  const GuardedSearch& search = gGuardedSearch;
  if (search.open && search.found.size() <= kMaxBlock) {
    s.searchOpen = true;
    s.searchAddress = search.address;
    s.searchLength = static_cast<uint16_t>(search.found.size());
    std::copy(search.found.begin(), search.found.end(), s.found.begin());
  }
  const OpenRecord record = RecordLeftOpen();
  s.visit = record.visit;
  s.keying = record.keying;
  s.keyedAtMs = record.keyedAtMs;
  CopyText(record.path, s.recordPath);
  CopyText(record.archive, s.archive);
  return s;
}

bool Whole(std::span<const uint8_t> blockAndChecksum) {
  return !blockAndChecksum.empty() && BlockMatchesChecksum(blockAndChecksum.first(blockAndChecksum.size() - 1),
                                                          blockAndChecksum.back());
}

// The radio's serial number at the line's speed, then at the other one (a
// radio that missed a speed change, or rebooted); empty when it does not answer.
std::string ReadSerial(const KeptState& s) {
  std::array<uint8_t, kRadioSerialNumberSize> bytes{};
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt == 1) {
      if (!s.highSpeedAllowed && gSerialDriver.Timing.BusSpeed == 1200) break;
      SetBusSpeed(gSerialDriver.Timing.BusSpeed == 9600 ? 1200 : 9600, kLineControl7E1);
    }
    if (ReadRadioBlock(bytes, static_cast<int16_t>(bytes.size()), kRadioIdentityBlock) == BusOk) {
      return std::string(bytes.begin(), bytes.end());
    }
  }
  return "";
}

bool OneOfOurs(const KeptState& s, const std::string& serial) {
  for (uint8_t i = 0; i < s.serialCount; ++i) {
    if (serial == std::string(s.serials[i].data(), kRadioSerialNumberSize)) return true;
  }
  return false;
}

// Programs target (a block and its checksum byte) whole at address where
// the radio holds now, reads it back; the record has it as a write of its own.
bool ProgramBack(uint16_t address, std::span<const uint8_t> now, std::span<const uint8_t> target) {
  const size_t n = target.size();
  RecordedWrite recorded(address, now, target);
  if (WriteRadioBlock(target.first(n - 1), static_cast<int16_t>(n - 1), address) != BusOk) return false;
  if (WriteRadioByte(target[n - 1], static_cast<uint16_t>(address + n - 1)) != BusOk) return false;
  std::vector<uint8_t> back(n, 0);
  if (ReadRadioBlock(back, static_cast<int16_t>(n), address) != BusOk) return false;
  recorded.ReadBack(back);
  if (!std::equal(back.begin(), back.end(), target.begin())) return false;
  recorded.Verified();
  return true;
}

// A block found apart from its checksum gets the settling image. True when
// the block is found whole or made so.
bool SettleOpenWrite(const KeptState& s) {
  const size_t n = s.writeLength;
  std::vector<uint8_t> now(n, 0);
  if (ReadRadioBlock(now, static_cast<int16_t>(n), s.writeAddress) != BusOk) return false;
  if (Whole(now)) return true;
  const std::span<const uint8_t> target(s.settleToBefore ? s.before.data() : s.written.data(), n);
  if (!Whole(target)) return false;
  return ProgramBack(s.writeAddress, now, target);
}

// A search cut short: the block as found, wherever the radio holds anything else.
void PutBackFound(const KeptState& s) {
  const size_t n = s.searchLength;
  const std::span<const uint8_t> found(s.found.data(), n);
  if (!Whole(found)) return;
  std::vector<uint8_t> now(n, 0);
  if (ReadRadioBlock(now, static_cast<int16_t>(n), s.searchAddress) != BusOk) return;
  if (std::equal(now.begin(), now.end(), found.begin())) return;
  ProgramBack(s.searchAddress, now, found);
}

}  // namespace

void GuardedWriteBegins(uint16_t address, std::span<const uint8_t> before, std::span<const uint8_t> written,
                        bool settleToBefore) {
  gGuardedWrite = {true, settleToBefore, address, {before.begin(), before.end()}, {written.begin(), written.end()},
                   SerialWrittenTo()};
  KeepRadioGuardState();
}

void GuardedWriteSettled() {
  gGuardedWrite = GuardedWrite{};
  KeepRadioGuardState();
}

bool WriteLeftOpen() { return gGuardedWrite.open; }

void SettleWriteLeftOpen() {
  if (!gGuardedWrite.open) return;
  const KeptState s = StateNow();
  if (!s.writeOpen) return;
  const std::string serial = ReadSerial(s);
  if (!WriteIsFor(gGuardedWrite, serial)) return;
  // The radio the write went to, whatever the line went through since.
  gRadioLink.DeviceReopened = false;
  NoteKnownSerial(std::span(reinterpret_cast<const uint8_t*>(serial.data()), serial.size()));
  if (SettleOpenWrite(s)) GuardedWriteSettled();
}

void GuardedRadioIs(std::span<const uint8_t> serial) {
  gGuardedSerial.assign(serial.begin(), serial.end());
  KeepRadioGuardState();
}

void GuardedSearchBegins(uint16_t address, std::span<const uint8_t> found) {
  gGuardedSearch = {true, address, {found.begin(), found.end()}};
  KeepRadioGuardState();
}

void GuardedSearchEnded() {
  gGuardedSearch = GuardedSearch{};
  KeepRadioGuardState();
}

void KeepRadioGuardState() {
  const KeptState s = StateNow();
  TheGuardian().Keep(std::span(reinterpret_cast<const uint8_t*>(&s), sizeof s));
}

void MakeRadioSafeAfterProgram(std::span<const uint8_t> state) {
  KeptState s;
  if (state.size() != sizeof s) return;
  // The rescue is the program's way out, done for it.
  const EndKeepsLinkWork keep;
  std::memcpy(&s, state.data(), sizeof s);
  if (s.mark != kStateMark) return;
  const bool told = s.highSpeedActive || s.stopSent || s.tuneActive || s.rxTestActive || s.visitOpen || s.resetOwed;
  if (!told && !s.keyCommandSent && !s.writeOpen && !s.searchOpen && s.keying == 0) return;
  SetRadioPort(s.radioPort);
  RadioLinkState& l = gRadioLink;
  l.HighSpeedAllowed = s.highSpeedAllowed;
  l.HighSpeedActive = s.highSpeedActive;
  // A visit's opening stopped the radio, whatever the program kept last.
  l.StopSent = s.stopSent || s.visitOpen;
  l.TuneActive = s.tuneActive;
  l.RxTestActive = s.rxTestActive;
  l.KeyCommandSent = s.keyCommandSent || s.keying != 0;
  l.ResetOwed = told;
  SetBusSpeed(s.busSpeed == 9600 ? 9600 : 1200, kLineControl7E1);

  // A line that drops a reply or damages a few characters must not cost a
  // radio that was there its reset: the rescue goes round again, each round
  // beginning with the serial number, until the radio is left safe. Where
  // no radio ever replied to the program (it died in an exchange), or none
  // answered its own end, one round. A radio that answers none of them, at
  // either speed, hears nothing but those reads.
  const bool heard = s.radioReplied || l.KeyCommandSent || s.writeOpen || s.searchOpen;
  // No radio ever replied and no exchange was cut short: the program's own
  // attempts found nobody, and a guardian's would find nobody either.
  if (!heard && !s.exchangeUnderWay) return;
  const bool wasThere = heard && !s.silentAtEnd;
  const int64_t giveUpAt = ThePlatform().Serial().LineNowNs() + (wasThere ? kRescueSpanNs : 0);
  bool carriedOut = false;
  do {
    const std::string serial = ReadSerial(s);
    if (serial.empty()) continue;
    // Only the visit's radio has its write settled and its record carried
    // on, once. Whichever radio is on the line is de-keyed and reset, as
    // the program's own end does: neither writes its memory.
    if (!carriedOut && OneOfOurs(s, serial)) {
      carriedOut = true;
      if (s.recordPath[0] != 0) ResumeRecord({TextOf(s.recordPath), s.visit, s.keying, s.keyedAtMs, TextOf(s.archive)});
      if (l.KeyCommandSent) DekeyTransmitter();
      // A search's trial values are never meant: the block goes back as found.
      if (s.searchOpen) {
        PutBackFound(s);
      } else if (s.writeOpen) {
        SettleOpenWrite(s);
      }
    }
    if (MakeRadioSafeAtEnd()) return;
  } while (ThePlatform().Serial().LineNowNs() < giveUpAt);
}

void ResetRadioGuardState() {
  gGuardedWrite = GuardedWrite{};
  gGuardedSearch = GuardedSearch{};
  gGuardedSerial.clear();
}
