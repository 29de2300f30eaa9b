#include "radiolink/identification.h"
#include "files/texts.h"

#include <array>
#include <string>
#include <vector>

#include "base/hex_text.h"
#include "base/name_by_its_end.h"
#include "files/data_file_location.h"
#include "files/model_definitions.h"
#include "files/model_info.h"
#include "radiolink/bus_transaction.h"
#include "radiolink/link_reporter.h"
#include "radiolink/radio_blocks.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_memory_map.h"
#include "radiolink/radio_pointers.h"
#include "radiolink/radio_readout.h"
#include "radiolink/serial_driver.h"
#include "record/service_record.h"

namespace {

constexpr char kTenBlanks[] = "          ";
constexpr char kInvalidModel[] = "INVALID";

bool Failed() { return gBusStatusVariable != BusOk; }

// Why the last radio's model was not found, for the status line after the
// "Model NOT Supported." box: the file that could not be used, or the
// program that serves the radio.
struct IdentificationState {
  std::string NotFoundWhy1, NotFoundWhy2;
};
IdentificationState gIdentification;

void FindWhyModelNotFound(const std::array<uint8_t, 3>& keys, bool extended) {
  gIdentification.NotFoundWhy1 = gModelDefinitions.Problem1;
  gIdentification.NotFoundWhy2 = gModelDefinitions.Problem2;
  if (!gIdentification.NotFoundWhy1.empty()) return;
  const std::string program = ProgramServingModel(keys[0], keys[1], extended ? &keys[2] : nullptr);
  if (!program.empty()) {
    gIdentification.NotFoundWhy1 = Say(TextId::served_by_1);
    gIdentification.NotFoundWhy2 = std::string(Say(TextId::served_by_2)) + program + std::string(Say(TextId::served_by_3));
    return;
  }
  // The code as vxlink identify shows it (bytes 11 and 12), and the file searched.
  gIdentification.NotFoundWhy1 = std::string(Say(TextId::model_code)) + Hex2(keys[1]) + " " + Hex2(keys[0]);
  gIdentification.NotFoundWhy1 += extended ? std::string(Say(TextId::model_variant)) + Hex2(keys[2]) + ":" : ":";
  const std::string kNotIn(Say(TextId::model_not_in)), file = LocateDataFile(ModelDefinitionFileName());
  gIdentification.NotFoundWhy2 = kNotIn + NameByItsEnd(file, 36 - kNotIn.size()) + ".";
}

// A radio that answered part of the identification has been stopped: it is
// reset before the technician is told, so that it is not left stopped when
// it is unplugged.
void ResetIfAnsweredSince(uint32_t answered) {
  if (gRadioLink.AnsweredExchanges != answered) ResetRadio();
}

IdentifyOutcome Refuse(Question::Kind question, IdentifyOutcome outcome) {
  (void)LinkReport().Ask({question});
  return outcome;
}

}  // namespace

void ResetIdentificationState() { gIdentification = IdentificationState{}; }

void ReadSerialText(Text<17>& result) {
  UseLowSpeed();
  (void)SendStop();
  std::array<uint8_t, kRadioSerialNumberSize> serial{};
  (void)ReadRadioBlock(serial, kRadioSerialNumberSize, kRadioIdentityBlock);
  result = Text<17>(std::string_view(reinterpret_cast<const char*>(serial.data()), serial.size()));
}

bool ReadModelText(Text<17>& result) {
  UseLowSpeed();
  (void)SendStop();
  gBusStatusVariable = BusOk;
  auto& identity = gRadioLink.BusBuffer;
  (void)ReadRadioBlock(identity, kRadioIdentityBlockSize, kRadioIdentityBlock);
  // A lookup on bytes that are not the radio's would replace the model known
  // so far, and might ask for the model definition disk for nothing.
  if (Failed()) {
    result = "";
    return true;
  }
  RecordIdentityBlock(kRadioIdentityBlock, std::span(identity).first(kRadioIdentityBlockSize));
  gRadioReadout.RadioModelCode = {identity[11], identity[12]};
  gRadioReadout.RadioVersionByte = identity[13];
  if (identity[11] == 0xFF) {
    result = kTenBlanks;
    return true;
  }
  const bool extended = identity[13] >= 0x30;
  const bool found = extended ? ApplyModelDefinition(identity[11], identity[12], identity[14])
                              : ApplyModelDefinition(identity[11], identity[12]);
  result = found ? Text<17>(gModel.ModelNumberText) : Text<17>(kInvalidModel);
  if (found) return true;
  if (gModelDefinitions.DiskRefused) return false;
  FindWhyModelNotFound({identity[12], identity[11], identity[14]}, extended);
  return true;
}

bool IsUnsupportedVersion() {
  uint8_t version = 0;
  (void)ReadRadioByte(version, kRadioVersionByte);
  const uint8_t major = version & 0xF0;
  return major != 0x10 && major != 0x20 && major != 0x30;
}

IdentifyOutcome IdentifyRadio() {
  LinkReport().IdentificationBegun();
  gRadioReadout.PointersValid = false;  // until this radio's own are read
  ClearRadioIdentityTexts();
  gRadioReadout.SecondBlockLength = 0;

  // A device that cannot be used is told at once: no exchange could reach a radio.
  if (!RadioPortUsable()) {
    Refuse(Question::RadioNotConnected, IdentifyOutcome::NotConnected);
    TellRadioPortProblem();
    return IdentifyOutcome::NotConnected;
  }
  Text<17> model, serial;
  uint8_t index = 0;
  const uint32_t answered = gRadioLink.AnsweredExchanges;
  const bool diskGivenUp = !ReadModelText(model);
  // The identity block as read, for the blocks' check at the end.
  const std::vector<uint8_t> identity(gRadioLink.BusBuffer.begin(),
                                      gRadioLink.BusBuffer.begin() + kRadioIdentityBlockSize);
  if (!Failed()) ReadSerialText(serial);
  if (!Failed()) {
    const std::string read = serial.str();
    NoteKnownSerial(std::span(reinterpret_cast<const uint8_t*>(read.data()), read.size()));
  }
  if (!Failed()) (void)ReadRadioByte(index, kRadioModelVariantByte);

  if (diskGivenUp) {
    ResetIfAnsweredSince(answered);
    return IdentifyOutcome::DiskRefused;
  }
  if (Failed()) {
    ResetIfAnsweredSince(answered);
    Refuse(Question::RadioNotConnected, IdentifyOutcome::NotConnected);
    TellRadioPortProblem();
    return IdentifyOutcome::NotConnected;
  }
  const bool serialBlank = serial == kTenBlanks;
  if (serialBlank) ResetRadio();
  if (model == kTenBlanks) {
    ResetRadio();
    if (serialBlank) return IdentifyOutcome::ModelErasedSerialBlank;
    return Refuse(Question::CodeplugError, IdentifyOutcome::ModelErased);
  }
  if (model == kInvalidModel) {
    ResetRadio();
    Refuse(Question::ModelNotSupported, IdentifyOutcome::ModelNotSupported);
    if (!gIdentification.NotFoundWhy1.empty()) {
      LinkReport().ModelNotFound(gIdentification.NotFoundWhy1, gIdentification.NotFoundWhy2);
    }
    return IdentifyOutcome::ModelNotSupported;
  }
  if (IsUnsupportedVersion()) {
    const bool read = !Failed();
    ResetRadio();
    if (!read) return IdentifyOutcome::VersionUnread;
    return Refuse(Question::VersionNotSupported, IdentifyOutcome::VersionNotSupported);
  }
  if (Failed()) {
    ResetRadio();
    return IdentifyOutcome::VersionUnread;
  }
  // The screens write through these pointers: without all of them the radio
  // counts as not connected.
  if (!ReadRadioPointers()) {
    ResetRadio();
    return Refuse(Question::RadioNotConnected, IdentifyOutcome::PointersUnread);
  }
  SetModelNumberText(model);
  SetRadioIdentityTexts(serial, gRadioReadout.RadioVersionByte);
  SelectTestFrequencySet(index);
  std::vector<CheckedBlock> checked;
  const std::string apart = CheckRadioBlocks(identity, checked);
  for (const CheckedBlock& b : checked) RecordIdentificationRead(b.address, b.bytes, b.bytes.size() - 1);
  ResetRadio();
  LinkReport().RadioIdentified();
  TellBlocksApart(apart);
  RecordRadioIdentified();
  return serialBlank ? IdentifyOutcome::IdentifiedSerialBlank : IdentifyOutcome::Identified;
}
