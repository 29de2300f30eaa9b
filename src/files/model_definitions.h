// The model definition file (the build's Name + ".MDF"): which radio model a
// radio's identification bytes name, with its description, frequency limits,
// band, rated power, features and test frequencies. Results land in gModel
// (files/model_info.h).
//
// Layout, little-endian: a header of six section descriptors (offset 4 bytes,
// record size 2, count 2); record n of section s at Offset + n * RecordSize.
// Section 0 model records (<= 16 bytes), 1 descriptions (<= 16), 2 limits
// (<= 14), 3 unused here, 4 the model list (Count entries of 24 bytes),
// 5 test-frequency records (<= 64, eight of them).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/text.h"

constexpr int kSectionCount = 6;
constexpr int kHeaderSize = 8 * kSectionCount;
constexpr int kModelEntrySize = 24;
constexpr int kLimitsRecordSize = 14;
constexpr int kTestFrequencyRecords = 8;
constexpr int kTestFrequencySets = 16;
// The largest record each section's records are read into.
constexpr std::array<int, kSectionCount> kSectionAreaSize = {16, 16, 14, 0, kModelEntrySize, 64};
// Record addressing is 16-bit signed: no record starts beyond this many bytes
// after its section's offset.
constexpr long kLargestRecordStart = 32767;

struct SectionDescriptor {
  uint32_t Offset = 0;
  uint16_t RecordSize = 0;
  uint16_t Count = 0;
};

struct ModelEntry {
  uint8_t KeyA = 0;  // radio identity byte 12; also the section-0 record number
  uint8_t KeyB = 0;  // radio identity byte 11
  uint8_t DescriptionRecord = 0;  // section 1
  Text<14> ModelNumber;
  uint8_t LimitsRecord = 0;  // section 2
  uint8_t Unused18 = 0;
  uint8_t KeyC = 0;  // radio identity byte 14, extended lookup only
  uint8_t ModelByte20 = 0;
  uint8_t RatedPower = 0;  // watts
  uint16_t FeatureWord = 0;
};

struct ModelDefinitionState {
  std::array<SectionDescriptor, kSectionCount> Sections{};
  int FileHandle = -1;  // open only during a lookup
  long FileSize = 0;
  // What the last successful lookup found.
  ModelEntry FoundEntry;
  Text<14> FoundDescription;
  std::array<uint8_t, kLimitsRecordSize> FoundLimits{};
  // Why the last lookup could not use the file, as the two lines of a status
  // message ("VX27.MDF Cannot Be Used:", " It Is Empty."); empty when it
  // could, or when the technician gave up at the disk prompt.
  std::string Problem1, Problem2;
  // The technician gave up at the disk prompt of the last opening (or
  // nobody could be asked).
  bool DiskRefused = false;
};

extern ModelDefinitionState gModelDefinitions;
void ResetModelDefinitionState();

// How the readers ask for the disk that holds the model definition file when
// it is not found: true to look again (F2), false to give up (F10). The
// screens install it; with none installed the readers give up at once.
using InsertDiskHook = bool (*)();
void SetInsertDiskHook(InsertDiskHook hook);

// ModelInfo's Name + ".MDF".
std::string ModelDefinitionFileName();

// Opens the file and reads its header. When the file cannot be opened, asks
// the technician to insert the disk (F2 tries again, F10 gives up). True
// when the file is open with a usable header; false when the technician gave
// up or the header cannot be read whole or describes records that do not fit
// their areas or sections that start outside the file (the file is closed).
[[nodiscard]] bool OpenModelDefinitionFile();
// Closes the file if it is open.
void CloseModelDefinitionFile();

// Reads record `record` of `section` of the open file into the start of
// destination. False when the file is not open, the section number is not
// 0..5, the record size exceeds destination, the record starts beyond the
// 16-bit reach of its section or does not lie whole inside the file (then
// nothing is read), or the read fails (destination may then hold part of it).
bool ReadSectionRecord(int section, int record, std::span<uint8_t> destination);

// Searches the model list for an entry with these keys (KeyC only in the
// extended form) and loads the TestFrequencyTable in any case. Found:
// FoundEntry, FoundDescription, FoundLimits and ModelInfo's ModelRecord set;
// NotFound: no entry matches (the list may end early); Unusable: the file
// cannot be used or the technician gave up, and nothing in gModel changes.
enum class ModelLookup { Found, NotFound, Unusable };
[[nodiscard]] ModelLookup LookupModel(uint8_t keyA, uint8_t keyB);
[[nodiscard]] ModelLookup LookupModel(uint8_t keyA, uint8_t keyB, uint8_t keyC);

// Identifies the model from the radio's identification bytes 11, 12 (and 14
// in the extended form) and fills ModelInfo, ModelNumberText and
// ModelDescription. False when no model was found: then ModelNumberText is
// empty and the flags are cleared, and the limits and description keep their
// earlier values.
bool ApplyModelDefinition(uint8_t radioByte11, uint8_t radioByte12);
bool ApplyModelDefinition(uint8_t radioByte11, uint8_t radioByte12, uint8_t radioByte14);

// A band code the programs know (2 to 20): one that sets band flags, a test
// frequency or the 12.5 kHz steps.
constexpr bool IsKnownBandCode(uint8_t band) { return band >= 2 && band <= 20; }

// The program ("vx29") whose own model definition file knows the radio with
// these keys (KeyC only when given), found beside this program's; "" when
// none does. Asks nothing: a missing file is simply not that program's.
std::string ProgramServingModel(uint8_t keyA, uint8_t keyB, const uint8_t* keyC);

// Copies set t (0..15) of the TestFrequencyTable into TestFrequencies1 and 2
// (MHz). A t outside 0..15 (the radio's byte may hold anything) clears both
// lists and returns false.
bool SelectTestFrequencySet(int t);
