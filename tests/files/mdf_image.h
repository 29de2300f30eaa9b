// Model definition files for tests, laid out byte by byte here (not by the
// program's own encoder), so that a reader that got the layout wrong fails.
// The list (section 4) comes last in the file, so that a Count larger than the
// entries written runs off the end of the file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct MdfEntry {
  uint8_t keyA = 0, keyB = 0, descriptionRecord = 0;
  std::string modelNumber;  // padded or cut to 14
  uint8_t limitsRecord = 0, unused18 = 0, keyC = 0, byte20 = 0, ratedPower = 0;
  uint16_t featureWord = 0;
};

struct MdfLimits {
  std::array<uint16_t, 6> words{};  // 0.1 MHz: lower 1, upper 1, lower 2, ...
  uint8_t bandCode = 0;
};

class MdfImage {
 public:
  std::vector<std::vector<uint8_t>> modelRecords;  // section 0
  std::vector<std::string> descriptions;           // section 1
  std::vector<MdfLimits> limits;                   // section 2
  std::vector<MdfEntry> entries;                   // section 4
  // Section 5: words in 0.1 MHz, 16 sets x 8 pairs x 2.
  std::array<uint16_t, 256> testWords{};
  std::array<uint16_t, 6> recordSize = {16, 16, 14, 0, 24, 64};
  int extraCount = 0;  // Count beyond the entries written

  // The whole file.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> f(48, 0);
    auto put16 = [&f](size_t at, uint16_t v) { f[at] = uint8_t(v); f[at + 1] = uint8_t(v >> 8); };
    auto put32 = [&f](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (8 * i)); };
    auto section = [&](int s, size_t count) {
      put32(8 * s, uint32_t(f.size()));
      put16(8 * s + 4, recordSize[s]);
      put16(8 * s + 6, uint16_t(count));
    };
    auto record = [&](int s, std::vector<uint8_t> r) {
      r.resize(recordSize[s], 0);
      f.insert(f.end(), r.begin(), r.end());
    };
    section(0, modelRecords.size());
    for (const auto& r : modelRecords) record(0, r);
    section(1, descriptions.size());
    for (const auto& d : descriptions) record(1, std::vector<uint8_t>(d.begin(), d.end()));
    section(2, limits.size());
    for (const auto& l : limits) {
      std::vector<uint8_t> r;
      for (uint16_t w : l.words) { r.push_back(uint8_t(w)); r.push_back(uint8_t(w >> 8)); }
      r.push_back(l.bandCode);
      r.push_back(0xEE);
      record(2, r);
    }
    section(3, 0);
    section(5, 8);
    for (int k = 0; k < 8; ++k) {
      std::vector<uint8_t> r;
      for (int w = 0; w < 32; ++w) {
        const uint16_t v = testWords[size_t(32 * k + w)];
        r.push_back(uint8_t(v));
        r.push_back(uint8_t(v >> 8));
      }
      record(5, r);
    }
    section(4, entries.size() + size_t(extraCount));
    for (const MdfEntry& e : entries) {
      std::string number = e.modelNumber;
      number.resize(14, ' ');
      uint8_t r[24] = {e.keyA, e.keyB, e.descriptionRecord};
      for (size_t i = 0; i < 14; ++i) r[3 + i] = uint8_t(number[i]);
      r[17] = e.limitsRecord;
      r[18] = e.unused18;
      r[19] = e.keyC;
      r[20] = e.byte20;
      r[21] = e.ratedPower;
      r[22] = uint8_t(e.featureWord);
      r[23] = uint8_t(e.featureWord >> 8);
      f.insert(f.end(), r, r + 24);
    }
    return f;
  }
};

// Where the fields of descriptor s sit in the header.
constexpr size_t OffsetField(int s) { return size_t(8 * s); }
constexpr size_t RecordSizeField(int s) { return size_t(8 * s + 4); }
constexpr size_t CountField(int s) { return size_t(8 * s + 6); }
