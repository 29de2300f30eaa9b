// The byte layout of the model definition file's header, model entries and
// limits records, shared by the reader and by the tool that builds the files.
#pragma once

#include <array>
#include <cstdint>

#include "files/model_definitions.h"

// True when the sections the program reads (all but 3) start inside a file of
// fileSize bytes and hold records no larger than the areas they are read into.
bool HeaderIsUsable(const std::array<SectionDescriptor, kSectionCount>& sections, long fileSize);
// The file position of record n of the section, or -1 when the record starts
// beyond 16-bit reach of the section's offset or does not lie whole inside a
// file of fileSize bytes.
long RecordPosition(const SectionDescriptor& section, long record, long fileSize);

std::array<SectionDescriptor, kSectionCount> DecodeHeader(const uint8_t (&raw)[kHeaderSize]);
void EncodeHeader(const std::array<SectionDescriptor, kSectionCount>& sections, uint8_t (&raw)[kHeaderSize]);

ModelEntry DecodeModelEntry(const uint8_t (&raw)[kModelEntrySize]);
void EncodeModelEntry(const ModelEntry& entry, uint8_t (&raw)[kModelEntrySize]);

// A limits record: six frequencies in 0.1 MHz (lower 1, upper 1, lower 2,
// upper 2, lower 3, upper 3), the band code and one unused byte.
struct LimitsRecord {
  std::array<uint16_t, 6> Words{};
  uint8_t BandCode = 0;
  uint8_t Unused = 0;
};
LimitsRecord DecodeLimitsRecord(const uint8_t (&raw)[kLimitsRecordSize]);
void EncodeLimitsRecord(const LimitsRecord& limits, uint8_t (&raw)[kLimitsRecordSize]);
