/*
 * Keys and de-keys the transmitter in three ways: with report, time-out and settling wait, with
 * the wait alone, or with neither. Each goes through SendKeyCommand, which leaves its outcome in
 * gBusStatusVariable; the callers record the keying only on BusOk, then update the guard's state.
 * KeyCommandSent follows the commands sent, while ScreenKeyed holds what the screen asks for.
 */
#include "radiolink/keying.h"

#include "files/model_info.h"
#include "radiolink/bus_transaction.h"
#include "radiolink/link_reporter.h"
#include "radiolink/radio_guard.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_memory_map.h"
#include "radiolink/radio_readout.h"
#include "record/service_record.h"
#include "screen/keyboard.h"

namespace {

constexpr int32_t kTransmitTimeOut = 18000;  // hundredths: three minutes
constexpr int kKeyingSettleMs = 2000;
constexpr uint8_t kKeyOn = 0x01;
constexpr uint8_t kKeyOff = 0x81;

struct BandFrequency {
  int bandCode;
  double mhz;
};
// A band code not listed, such as 9, yields nothing, and keying on the model default is then
// refused.
constexpr BandFrequency kDefaultTestFrequencies[] = {
    {2, 147.25},  {3, 157.15},  {4, 415.25},  {5, 453.15},  {6, 478.25},  {7, 503.25},  {8, 452.25},
    {15, 186.25}, {16, 199.25}, {17, 453.15}, {18, 416.25}, {19, 213.25}, {20, 352.25},
};

void SendKeyCommand(uint8_t code) {
  gBusStatusVariable = BusOk;
  gRadioLink.BusBuffer[0] = 0x00;
  gRadioLink.BusBuffer[1] = code;
  // Set before the command goes out, so a key-on whose reply is lost still counts; only a de-key
  // that went through clears it.
  if (code == kKeyOn) gRadioLink.KeyCommandSent = true;
  BusTransaction(gBusStatusVariable, gRadioLink.BusBuffer, 0, 2, kKeyOpcode, 2);
  if (code == kKeyOff && gBusStatusVariable == BusOk) gRadioLink.KeyCommandSent = false;
  ReportBusError(gBusStatusVariable);
}

void TellNoTestFrequency() {
  LinkReport().Notice(LinkNotice::NoTestFrequency);
}

}  // namespace

std::optional<double> DefaultTestFrequency(int bandCode) {
  for (const BandFrequency& b : kDefaultTestFrequencies) {
    if (b.bandCode == bandCode) return b.mhz;
  }
  return std::nullopt;
}

double TestFrequency(int channel, FrequencyFrom from) {
  if (from == FrequencyFrom::ModelDefault) return DefaultTestFrequency(gModel.ModelInfo.BandCode).value_or(0.0);
  uint16_t base = 0, word = 0;
  ReadRadioWord(kRadioBaseFrequency, base);
  ReadRadioWord(static_cast<uint16_t>(kRadioChannelWords + 2 * channel), word);
  // base x 25 kHz + word x 5 kHz + 5 kHz, cut to 10 kHz: counted in 5 kHz
  // steps so that no binary fraction can cut a half the wrong way.
  const long steps = 5L * base + word + 1;
  return static_cast<double>(steps / 2) / 100.0;
}

void KeyTransmitter(Transmitter state, FrequencyFrom from, int channel) {
  const bool keyOn = state == Transmitter::On, fromRadio = from == FrequencyFrom::Radio;
  // A program on its way out never keys the transmitter again.
  if (keyOn && EndingProgram()) return;
  const bool known = fromRadio || DefaultTestFrequency(gModel.ModelInfo.BandCode).has_value();
  // Only keying on is refused; a de-key goes out even without a known frequency.
  if (keyOn && !known) {
    TellNoTestFrequency();
    return;
  }
  // Read before the key command, which sets gBusStatusVariable to BusOk first: an error from these
  // reads neither stops the keying nor passes for its outcome.
  const std::optional<double> mhz = known ? std::optional(TestFrequency(channel, from)) : std::nullopt;
  SendKeyCommand(keyOn ? kKeyOn : kKeyOff);
  if (gBusStatusVariable == BusOk) RecordKeying(keyOn);
  // Done after a failed command too, since a failed key-on leaves KeyCommandSent set.
  KeepRadioGuardState();
  if (gBusStatusVariable == BusOk) {
    if (keyOn) {
      LinkReport().TransmitterKeyed(mhz);
      StartTxTimer(kTransmitTimeOut);
    } else {
      LinkReport().TransmitterDekeyed(mhz);
    }
    DelayMs(kKeyingSettleMs);
  }
  if (!keyOn) StopTxTimer();
}

void DekeyTransmitter() {
  SendKeyCommand(kKeyOff);
  if (gBusStatusVariable == BusOk) RecordKeying(false);
  KeepRadioGuardState();
  // Waits even when the de-key failed, unlike KeyTransmitter.
  DelayMs(kKeyingSettleMs);
}

bool KeyForMeasurement(bool keyOn) {
  if (keyOn && EndingProgram()) return false;
  SendKeyCommand(keyOn ? kKeyOn : kKeyOff);
  if (gBusStatusVariable == BusOk) RecordKeying(keyOn);
  // The guardian knows the transmitter may be keyed, should the program die now.
  KeepRadioGuardState();
  return gBusStatusVariable == BusOk;
}

void ForgetScreenKeying() {
  StopTxTimer();
  SetScreenKeyed(false);
}

void SetScreenKeyed(bool keyed) { gRadioReadout.ScreenKeyed = keyed ? 1 : 0; }

bool NotWhileKeyed(bool keyed) {
  if (!keyed) return true;
  LinkReport().Notice(LinkNotice::RefusedWhileKeyed);
  return false;
}
