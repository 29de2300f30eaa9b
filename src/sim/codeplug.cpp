#include "sim/codeplug.h"

#include <cstring>
#include <string>

namespace {

struct ModelData {
  const char* serial;
  uint8_t modelCode[2];
  uint8_t bandByte;
  uint8_t pairSelector;
  uint16_t baseWord;                      // 25 kHz steps
  uint16_t channelWords[kChannelCount];   // 5 kHz steps above the base
  uint16_t txPair1[2], txPair2[2], rxLimits[2];
};

// UHF 403-470 MHz: base 403.000 MHz, test channel 0 on 435.2 MHz.
constexpr ModelData kVx27{
    "527H041902", {0x02, 0x05}, 0xCC, 0x00, 16120,
    {6440, 40, 13360, 4400, 9400, 1000, 2000, 12000, 6600},
    {0, 13400}, {9400, 13400}, {0, 13400}};
// VHF 136-174 MHz: base 136.000 MHz, test channel 0 on 155.0 MHz.
constexpr ModelData kVx29{
    "729H041877", {0x02, 0x07}, 0x22, 0x40, 5440,
    {3800, 40, 7560, 2000, 5000, 800, 1600, 7000, 4200},
    {0, 7600}, {2800, 7600}, {0, 7600}};

// The radio's band by its family; a family without a band of its own here
// gets the first one's.
const ModelData& DataFor(RadioModel model) { return model == RadioModel::Vx29 ? kVx29 : kVx27; }

constexpr uint16_t kSecondBlockAddress = 0xB6A0;
constexpr uint16_t kAuxBlockAddress = 0xB700;

void PutText(MemoryImage& m, uint16_t address, const char* text) {
  std::memcpy(&m[address], text, std::strlen(text));
}

}  // namespace

uint16_t ReadWord(const MemoryImage& memory, uint16_t address) {
  return static_cast<uint16_t>(memory[address] << 8 | memory[static_cast<uint16_t>(address + 1)]);
}

void WriteWord(MemoryImage& memory, uint16_t address, uint16_t value) {
  memory[address] = static_cast<uint8_t>(value >> 8);
  memory[static_cast<uint16_t>(address + 1)] = static_cast<uint8_t>(value);
}

uint8_t BlockChecksumAt(const MemoryImage& memory, uint16_t address, int length) {
  unsigned sum = 0;
  for (int i = 0; i < length; ++i) sum += memory[static_cast<uint16_t>(address + i)];
  return static_cast<uint8_t>(0x100 - (sum & 0xFF));
}

int SecondBlockLength(const MemoryImage& memory) {
  if (memory[kIdentityAddress + 13] > 0x10) return 34;
  if (memory[kIdentityAddress + 12] == 0x2B) return 31;
  return 29;
}

void FixChecksums(MemoryImage& m) {
  m[kIdentityAddress + kIdentityLength] = BlockChecksumAt(m, kIdentityAddress, kIdentityLength);
  m[kLowPortBlockAddress + kLowPortBlockLength - 1] =
      BlockChecksumAt(m, kLowPortBlockAddress, kLowPortBlockLength - 1);
  m[kBandLimitAddress + kBandLimitLength] = BlockChecksumAt(m, kBandLimitAddress, kBandLimitLength);
  const uint16_t second = ReadWord(m, kSecondBlockPointerAddress);
  const int length = SecondBlockLength(m);
  m[static_cast<uint16_t>(second + length)] = BlockChecksumAt(m, second, length);
}

const char* FactorySerial(RadioModel model) { return DataFor(model).serial; }

bool RadioModelNamed(const char* program, RadioModel& model) {
  const auto builds = AllBuilds();
  for (size_t i = 0; i < builds.size(); ++i) {
    if (std::strcmp(builds[i].program, program) == 0) {
      model.row = static_cast<uint8_t>(i);
      return true;
    }
  }
  return false;
}

MemoryImage BuildCodeplug(const CodeplugOptions& options) {
  const ModelData& d = DataFor(options.model);
  MemoryImage m{};

  // Firmware header; byte 4 selects the transmit limit pair.
  m[0] = 'V';
  m[1] = 'X';
  m[2] = options.model.Build().radioId;
  m[3] = 0x01;
  m[kPairSelectorAddress] = d.pairSelector;

  // Identity: serial number, model code, version 0x31, variant 1, build date,
  // factory model name, erased rest.
  PutText(m, kIdentityAddress, options.blankSerial ? "          " : d.serial);
  m[kIdentityAddress + 10] = 0x00;
  m[kIdentityAddress + 11] = d.modelCode[0];
  m[kIdentityAddress + 12] = d.modelCode[1];
  m[kIdentityAddress + 13] = 0x31;
  m[kIdentityAddress + 14] = 0x01;
  PutText(m, kIdentityAddress + 15, "950614");
  // The factory model name fills its 8 places, blank padded.
  std::string factoryModel = options.model.Build().factoryModel;
  factoryModel.resize(8, ' ');
  PutText(m, kIdentityAddress + 21, factoryModel.c_str());
  for (int i = 29; i < kIdentityLength; ++i) m[kIdentityAddress + i] = 0xFF;

  // Low-port alignment block: transmit power and deviation settings, the
  // lower limit candidates (5 and 7), the modulation value 18, then the
  // channel words, which lie inside this block.
  static constexpr uint8_t kAlignment[0x28] = {
      0x4A, 0x52, 0x5C, 0x63, 0x3E, 0x44, 0x80, 0x7F, 0x10, 0x12, 0x14, 0x16, 0x90, 0x88, 0x84, 0x80,
      0x23, 0x27, 0x05, 0x07, 0x40, 0x42, 0x3C, 0x38, 0x60, 0x66, 0x6A, 0x70, 0x0C, 0x12, 0x1E, 0x20,
      0x31, 0x33, 0x02, 0x04, 0x06, 0x08, 0xA0, 0xA8};
  std::memcpy(&m[kLowPortBlockAddress], kAlignment, sizeof kAlignment);
  for (int ch = 0; ch < kChannelCount; ++ch) {
    WriteWord(m, static_cast<uint16_t>(kChannelWordsAddress + 2 * ch), d.channelWords[ch]);
  }
  m[kLowPortBlockAddress + 0x3A] = 0x5A;

  // Band-limit block.
  m[kBandLimitAddress + 0] = d.bandByte;
  m[kBandLimitAddress + 1] = 0x01;
  WriteWord(m, kBaseWordAddress, d.baseWord);
  WriteWord(m, kBandLimitAddress + 4, d.txPair1[0]);
  WriteWord(m, kBandLimitAddress + 6, d.txPair1[1]);
  WriteWord(m, kBandLimitAddress + 8, d.txPair2[0]);
  WriteWord(m, kBandLimitAddress + 10, d.txPair2[1]);
  WriteWord(m, kBandLimitAddress + 12, d.rxLimits[0]);
  WriteWord(m, kBandLimitAddress + 14, d.rxLimits[1]);
  for (int i = 16; i < 0x24; ++i) m[kBandLimitAddress + i] = static_cast<uint8_t>(0x10 + i);
  WriteWord(m, kAuxPointerAddress, kAuxBlockAddress);
  for (int i = 0x26; i < 0x2A; ++i) m[kBandLimitAddress + i] = 0x00;
  WriteWord(m, kSecondBlockPointerAddress, kSecondBlockAddress);

  // Second alignment block (34 bytes with this version byte): battery
  // thresholds at 0x16..0x19, signal strength setting at 0x1B.
  for (int i = 0; i < 34; ++i) m[kSecondBlockAddress + i] = static_cast<uint8_t>(0x30 + 3 * i);
  m[kSecondBlockAddress + 0x16] = 157;
  m[kSecondBlockAddress + 0x17] = 150;
  m[kSecondBlockAddress + 0x18] = 145;
  m[kSecondBlockAddress + 0x19] = 140;
  m[kSecondBlockAddress + 0x1B] = 120;

  PutText(m, kAuxBlockAddress, "AUX1");

  // Working memory.
  WriteWord(m, kControlBlockPointerAddress, kControlBlock);
  WriteWord(m, kControlBlock + 0x00, kChannelPointerSlot);
  WriteWord(m, kControlBlock + 0x1B, kScratchChannel);
  WriteWord(m, kControlBlock + 0x1D, kModulationControl);
  WriteWord(m, kControlBlock + 0x21, kSignalStrength);
  WriteWord(m, kControlBlock + 0x23, kBatteryMonitor);
  WriteWord(m, kChannelPointerSlot, kHomeChannelRecord);
  WriteWord(m, kHomeChannelRecord + 0, d.channelWords[0]);
  WriteWord(m, kHomeChannelRecord + 2, d.channelWords[0]);
  m[kModulationControl + 8] = 0x85;
  m[kModulationControl + 0x0A] = 0x09;
  m[kSignalStrength + 2] = 40;

  FixChecksums(m);
  return m;
}
