// The binary file: header, section 0 (a record for every key A up to the
// largest), 1 (descriptions), 2 (limits), 3 (empty), 4 (the list), 5 (the
// test-frequency table as eight 64-byte records).
#include <algorithm>
#include <cstring>
#include <map>

#include "files/little_endian.h"
#include "files/model_definition_format.h"
#include "model_list.h"

namespace {

constexpr uint16_t kDescriptionRecordSize = 16;

void Append(std::vector<uint8_t>& file, const uint8_t* bytes, size_t n) { file.insert(file.end(), bytes, bytes + n); }

// Blanks fill the text to exactly 14 characters; a longer one would be cut, which the parser's
// length check rules out for parsed lists.
std::string Padded(const std::string& text) {
  std::string t = text;
  t.resize(14, ' ');
  return t;
}

}  // namespace

// Appends the sections in order behind a zeroed header, which is filled in last because the
// offsets are known only then. The list must have passed CheckModelList, as the one-byte record
// numbers below would wrap after 256 different entries.
std::vector<uint8_t> BuildModelFile(const ModelList& list) {
  std::array<SectionDescriptor, kSectionCount> sections{};
  std::vector<uint8_t> file(kHeaderSize, 0);
  // Takes the current end of the file as the section's offset, so it must be called just before
  // the section's first record is appended.
  auto begin = [&](int s, uint16_t recordSize, size_t count) {
    sections[s] = {static_cast<uint32_t>(file.size()), recordSize, static_cast<uint16_t>(count)};
  };

  // Starting from -1 gives an empty list zero records rather than one.
  int largestKeyA = -1;
  for (const ModelBlock& m : list.models) largestKeyA = std::max(largestKeyA, static_cast<int>(m.keyA));
  begin(0, 16, static_cast<size_t>(largestKeyA + 1));
  for (int a = 0; a <= largestKeyA; ++a) {
    // Key A itself is the record number, so unused keys need a filler. With models for keys 2 and
    // 5 six records are written, and 0, 1, 3 and 4 stay all zero.
    std::array<uint8_t, 16> record{};
    for (const ModelBlock& m : list.models) {
      if (m.keyA == a) {
        record = m.record;
        break;
      }
    }
    Append(file, record.data(), record.size());
  }

  std::map<std::string, uint8_t> descriptionRecord;
  for (const ModelBlock& m : list.models) {
    // The size is taken before the insertion, so a new text gets the next number and a repeated
    // one keeps its first. "VHF 5W", "UHF 4W", "VHF 5W" yield 0, 1, 0.
    descriptionRecord.emplace(Padded(m.description), static_cast<uint8_t>(descriptionRecord.size()));
  }
  // The map is sorted by text, so its entries are put back in number order before writing.
  std::vector<std::string> descriptions(descriptionRecord.size());
  for (const auto& [text, n] : descriptionRecord) descriptions[n] = text;
  begin(1, kDescriptionRecordSize, descriptions.size());
  for (const std::string& d : descriptions) {
    uint8_t record[kDescriptionRecordSize] = {};
    // The text fills 14 of the 16 bytes; the last two stay zero.
    std::memcpy(record, d.data(), 14);
    Append(file, record, sizeof record);
  }

  std::map<std::pair<std::array<uint16_t, 6>, uint8_t>, uint8_t> limitsRecord;
  for (const ModelBlock& m : list.models) {
    // Models share a limits record only when all six limits and the band agree.
    limitsRecord.emplace(std::make_pair(m.limits, m.band), static_cast<uint8_t>(limitsRecord.size()));
  }
  std::vector<LimitsRecord> limits(limitsRecord.size());
  for (const auto& [key, n] : limitsRecord) limits[n] = {key.first, key.second, 0};
  begin(2, kLimitsRecordSize, limits.size());
  for (const LimitsRecord& l : limits) {
    uint8_t record[kLimitsRecordSize];
    EncodeLimitsRecord(l, record);
    Append(file, record, sizeof record);
  }

  // Nothing is appended here, so sections 3 and 4 get the same offset.
  begin(3, 0, 0);

  begin(4, kModelEntrySize, list.models.size());
  for (const ModelBlock& m : list.models) {
    ModelEntry e;
    e.KeyA = m.keyA;
    e.KeyB = m.keyB;
    e.KeyC = m.keyC;
    // The lookup must pad as the insertion above did, or at() would throw.
    e.DescriptionRecord = descriptionRecord.at(Padded(m.description));
    e.ModelNumber = Padded(m.number);
    e.LimitsRecord = limitsRecord.at({m.limits, m.band});
    e.ModelByte20 = m.byte20;
    e.RatedPower = m.power;
    e.FeatureWord = m.features;
    uint8_t raw[kModelEntrySize];
    EncodeModelEntry(e, raw);
    Append(file, raw, sizeof raw);
  }

  // Sixteen sets of sixteen two-byte words make 512 bytes, so each 64-byte record holds two sets.
  begin(5, 64, kTestFrequencyRecords);
  for (const TestSet& set : list.sets) {
    for (uint16_t w : set.words) {
      uint8_t raw[2];
      WriteLe16(raw, w);
      Append(file, raw, 2);
    }
  }

  uint8_t header[kHeaderSize];
  EncodeHeader(sections, header);
  std::memcpy(file.data(), header, sizeof header);
  return file;
}

namespace {

std::string Unpadded(const uint8_t* bytes) {
  std::string t(reinterpret_cast<const char*>(bytes), 14);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

const char* const kSectionNames[kSectionCount] = {"model records", "descriptions", "limits", "", "model list",
                                                  "test frequencies"};

}  // namespace

// Checks the header first, then joins each list entry with the three records it names, and last
// reads the test sets. After an error the returned list may be empty or partial, so callers must
// look at diag before using it.
ModelList ReadModelFile(const std::vector<uint8_t>& bytes, Diagnostics& diag) {
  ModelList list;
  const long size = static_cast<long>(bytes.size());
  if (size < kHeaderSize) {
    diag.Error(0, "not a model definition file: shorter than its 48-byte header");
    return list;
  }
  uint8_t header[kHeaderSize];
  std::memcpy(header, bytes.data(), sizeof header);
  const std::array<SectionDescriptor, kSectionCount> sections = DecodeHeader(header);
  if (!HeaderIsUsable(sections, size)) {
    for (int s = 0; s < kSectionCount; ++s) {
      if (s == 3) continue;
      const std::string section = std::string("section \"") + kSectionNames[s] + "\"";
      if (static_cast<long>(sections[s].Offset) > size) diag.Error(0, section + " starts outside the file");
      // Section 4 is exempt because its entries are read in steps of kModelEntrySize, not by the
      // record size in the header.
      if (s != 4 && sections[s].RecordSize > kSectionAreaSize[s]) {
        diag.Error(0, section + " has records of " + std::to_string(sections[s].RecordSize) +
                          " bytes, larger than the " + std::to_string(kSectionAreaSize[s]) + " the program reads");
      }
    }
    diag.Error(0, "not a model definition file: its header does not describe this file");
    return list;
  }
  // A record read into an area of its section's size, the rest zero, as the program does.
  auto read = [&](int s, long n, uint8_t* area) {
    const long at = RecordPosition(sections[s], n, size);
    if (at < 0) return false;
    // The length comes from the header, so the area must be at least that large; callers zero it
    // first, so a shorter record leaves zeros behind it.
    std::memcpy(area, bytes.data() + at, sections[s].RecordSize);
    return true;
  };

  long at = sections[4].Offset;
  // Stops at the recorded count or at the last whole entry in the file, whichever comes first.
  for (unsigned i = 0; i < sections[4].Count && at + kModelEntrySize <= size; ++i, at += kModelEntrySize) {
    uint8_t raw[kModelEntrySize];
    std::memcpy(raw, bytes.data() + at, sizeof raw);
    const ModelEntry e = DecodeModelEntry(raw);
    uint8_t record[16] = {}, description[16] = {}, limits[kLimitsRecordSize] = {};
    if (!read(0, e.KeyA, record) || !read(1, e.DescriptionRecord, description) || !read(2, e.LimitsRecord, limits)) {
      diag.Error(0, "entry " + std::to_string(i + 1) + " names a record that lies outside the file");
      // Only this entry is dropped; the later ones are still read and checked.
      continue;
    }
    ModelBlock m;
    m.keyA = e.KeyA;
    m.keyB = e.KeyB;
    m.keyC = e.KeyC;
    m.number = Unpadded(raw + 3);
    m.description = Unpadded(description);
    const LimitsRecord l = DecodeLimitsRecord(limits);
    m.limits = l.Words;
    m.band = l.BandCode;
    m.power = e.RatedPower;
    m.byte20 = e.ModelByte20;
    m.features = e.FeatureWord;
    std::copy(record, record + 16, m.record.begin());
    list.models.push_back(m);
  }

  uint8_t table[kTestFrequencySets * 32] = {};
  for (int k = 0; k < kTestFrequencyRecords; ++k) {
    // Record k fills sets 2k and 2k + 1.
    if (!read(5, k, table + 64 * k)) {
      diag.Error(0, "test-frequency record " + std::to_string(k) + " lies outside the file");
      break;
    }
  }
  for (size_t t = 0; t < list.sets.size(); ++t) {
    // Word 5 of set 3 is at byte 32 * 3 + 2 * 5 = 106.
    for (size_t w = 0; w < 16; ++w) list.sets[t].words[w] = ReadLe16(table + 32 * t + 2 * w);
  }
  return list;
}
