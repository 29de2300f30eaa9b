/*
 * Translates the model definition file's header, model entries and limits records between raw
 * little-endian bytes and structs, and decides which parts of a file may be read. A reader decodes
 * the header, has it checked once, and then asks for the position of each record it wants. Each
 * decoder has an encoder that mirrors it byte for byte, so a layout change has to be made in both.
 * Nothing here keeps state or touches the file itself.
 */
#include "files/model_definition_format.h"

#include "files/little_endian.h"

bool HeaderIsUsable(const std::array<SectionDescriptor, kSectionCount>& sections, long fileSize) {
  for (int s = 0; s < kSectionCount; ++s) {
    if (s == 3) continue;
    if (static_cast<long>(sections[s].Offset) > fileSize) return false;
    // Section 4 is exempt because the model list is read in steps of the fixed entry size, not of
    // the size given in its descriptor.
    if (s != 4 && sections[s].RecordSize > kSectionAreaSize[s]) return false;
  }
  return true;
}

long RecordPosition(const SectionDescriptor& section, long record, long fileSize) {
  if (record < 0) return -1;
  const long start = record * section.RecordSize;
  // With 14-byte records, record 2340 starts at 32760 and is accepted, while 2341 would start at
  // 32774 and is refused.
  if (start > kLargestRecordStart) return -1;
  const long at = static_cast<long>(section.Offset) + start;
  // A record that ends exactly at the end of the file still counts as whole.
  return at + section.RecordSize <= fileSize ? at : -1;
}

std::array<SectionDescriptor, kSectionCount> DecodeHeader(const uint8_t (&raw)[kHeaderSize]) {
  std::array<SectionDescriptor, kSectionCount> sections{};
  for (int s = 0; s < kSectionCount; ++s) {
    const uint8_t* p = raw + 8 * s;
    sections[s] = {ReadLe32(p), ReadLe16(p + 4), ReadLe16(p + 6)};
  }
  return sections;
}

void EncodeHeader(const std::array<SectionDescriptor, kSectionCount>& sections, uint8_t (&raw)[kHeaderSize]) {
  for (int s = 0; s < kSectionCount; ++s) {
    uint8_t* p = raw + 8 * s;
    WriteLe32(p, sections[s].Offset);
    WriteLe16(p + 4, sections[s].RecordSize);
    WriteLe16(p + 6, sections[s].Count);
  }
}

ModelEntry DecodeModelEntry(const uint8_t (&raw)[kModelEntrySize]) {
  ModelEntry e;
  e.KeyA = raw[0];
  e.KeyB = raw[1];
  e.DescriptionRecord = raw[2];
  e.ModelNumber = std::string_view(reinterpret_cast<const char*>(raw + 3), 14);
  e.LimitsRecord = raw[17];
  e.Unused18 = raw[18];
  e.KeyC = raw[19];
  e.ModelByte20 = raw[20];
  e.RatedPower = raw[21];
  e.FeatureWord = ReadLe16(raw + 22);
  return e;
}

void EncodeModelEntry(const ModelEntry& e, uint8_t (&raw)[kModelEntrySize]) {
  raw[0] = e.KeyA;
  raw[1] = e.KeyB;
  raw[2] = e.DescriptionRecord;
  // A shorter model number is padded with spaces to its fixed 14 bytes.
  for (size_t i = 0; i < 14; ++i) raw[3 + i] = i < e.ModelNumber.size() ? static_cast<uint8_t>(e.ModelNumber[i]) : ' ';
  raw[17] = e.LimitsRecord;
  raw[18] = e.Unused18;
  raw[19] = e.KeyC;
  raw[20] = e.ModelByte20;
  raw[21] = e.RatedPower;
  WriteLe16(raw + 22, e.FeatureWord);
}

LimitsRecord DecodeLimitsRecord(const uint8_t (&raw)[kLimitsRecordSize]) {
  LimitsRecord l;
  for (size_t i = 0; i < 6; ++i) l.Words[i] = ReadLe16(raw + 2 * i);
  l.BandCode = raw[12];
  l.Unused = raw[13];
  return l;
}

void EncodeLimitsRecord(const LimitsRecord& l, uint8_t (&raw)[kLimitsRecordSize]) {
  for (size_t i = 0; i < 6; ++i) WriteLe16(raw + 2 * i, l.Words[i]);
  raw[12] = l.BandCode;
  raw[13] = l.Unused;
}
