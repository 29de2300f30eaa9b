// The byte layout of the model definition file's header, model entries and
// limits records, shared by the reader and by the tool that builds the files.
#pragma once

#include <array>
#include <cstdint>

#include "files/model_definitions.h"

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
