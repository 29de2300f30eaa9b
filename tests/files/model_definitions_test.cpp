/*
 * Runs the model lookup against small definition files and checks what it leaves in the global
 * gModel. StandardImage builds an image, a test may alter it or its bytes, Write stores it as
 * VX27.MDF, and then a lookup reads it back. The tests run a lookup before SelectTestFrequencySet,
 * which picks from the frequencies loaded. LookupModel tells NotFound from Unusable, while
 * ApplyModelDefinition answers false for both. Mind the argument order: LookupModel takes key A
 * first, ApplyModelDefinition key B first. The last tests swap the file system or script key
 * presses to reach disk errors and the disk prompt.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "faulty_file_system.h"
#include "files/mdf_image.h"
#include "files/model_definitions.h"
#include "files/model_info.h"
#include "headless_test.h"
#include "platform/posix_file_system.h"
#include "scratch_dir.h"
#include "screen/keyboard.h"

namespace {

// Three models: two share keys A and B and differ in key C.
MdfImage StandardImage() {
  MdfImage img;
  // Forty records, so that key A values such as 35 and 36 have a model record to point at. Byte i
  // of record n is n * 16 + i cut to 8 bits: record 5 starts with 80, record 39 with 624 & 0xFF =
  // 112.
  for (int n = 0; n < 40; ++n) {
    std::vector<uint8_t> r;
    for (int i = 0; i < 16; ++i) r.push_back(uint8_t(n * 16 + i));
    img.modelRecords.push_back(r);
  }
  // The first text has 17 characters. Its 16-byte record drops the last x, and the lookup keeps 14
  // characters, so neither x may show up in ModelDescription.
  img.descriptions = {"VHF 5W PORTABLExx", "UHF 4W PORTABLE ", "UHF 2W COMPACT  "};
  img.limits = {
      {{1360, 1740, 1380, 1720, 1400, 1700}, 2},
      {{4030, 4700, 4050, 4680, 4100, 4600}, 4},
      {{4500, 5120, 4510, 5110, 4520, 5100}, 5},
  };
  // After the model number come the limits record, the unused byte, key C, byte 20, the rated
  // power and the feature word. The third number is longer than its 14-byte field and is stored as
  // "VX29-U2 EXTRA ".
  img.entries = {
      {5, 2, 0, "VX27-V5", 0, 0, 1, 7, 5, 0x0003},
      {5, 2, 1, "VX27-U4", 1, 0, 2, 9, 4, 0x8000},
      {7, 2, 2, "VX29-U2 EXTRA LONG", 2, 0, 1, 0, 2, 0x0010},
  };
  // Each word tells its own index: 1016 is word 16 and reads as 101.6 MHz.
  for (int i = 0; i < 256; ++i) img.testWords[size_t(i)] = uint16_t(1000 + i);
  return img;
}

class ModelDefinitions : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // The lookup depends on this name, which goes with the VX27.MDF that Write creates. It is set
    // after the base set-up, so nothing done there can replace it.
    gModel.ModelInfo.Name = "VX27";
  }
  static void Write(const std::vector<uint8_t>& bytes) {
    // Building the string from iterators keeps the zero bytes of the image; a C string would end
    // at the first one.
    ScratchDir::WriteFile("VX27.MDF", std::string(bytes.begin(), bytes.end()));
  }
  static void Write(const MdfImage& img) { Write(img.Bytes()); }

  ScratchDir dir_;
};

TEST_F(ModelDefinitions, PlainLookupTakesTheFirstEntryWithKeysAAndB) {
  Write(StandardImage());
  // Key B is 2 and key A is 5. The first two entries both match, and without key C the earlier one
  // wins.
  ASSERT_TRUE(ApplyModelDefinition(2, 5));
  const ModelInfoRecord& m = gModel.ModelInfo;
  EXPECT_EQ(gModel.ModelNumberText.str(), "VX27-V5       ");
  EXPECT_EQ(gModel.ModelDescription.str(), "VHF 5W PORTABL");
  EXPECT_EQ(m.BandCode, 2);
  // The file's words are tenths of a MHz, so 1360 must come out as 136.0.
  const double limits[6] = {136.0, 174.0, 138.0, 172.0, 140.0, 170.0};
  for (size_t p = 0; p < 3; ++p) {
    EXPECT_DOUBLE_EQ(m.FrequencyLimits[p].lower, limits[2 * p]);
    EXPECT_DOUBLE_EQ(m.FrequencyLimits[p].upper, limits[2 * p + 1]);
  }
  EXPECT_EQ(m.RatedPower, 5);
  EXPECT_EQ(m.ModelByte20, 7);
  // Feature word 0x0003 has bits 0 and 1 set, which gives Feature[0] and Feature[1] and no others.
  EXPECT_EQ(m.Feature[0], 1);
  EXPECT_EQ(m.Feature[1], 1);
  EXPECT_EQ(m.Feature[2], 0);
  EXPECT_EQ(m.HighBand, 1);
  EXPECT_EQ(m.Uhf, 0);
  // Section-0 record number KeyA = 5.
  EXPECT_EQ(m.ModelRecord[0], 5 * 16);
  EXPECT_EQ(m.ModelRecord[15], 5 * 16 + 15);
  // The table keeps the file's bytes, low byte first. Word 0 is 1000 = 0x03E8, so byte 0 is E8;
  // word 255 is 1255 = 0x04E7, so byte 511, its high half, is 04.
  EXPECT_EQ(m.TestFrequencyTable[0], 1000 & 0xFF);
  EXPECT_EQ(m.TestFrequencyTable[511], (1255 >> 8) & 0xFF);
}

TEST_F(ModelDefinitions, ExtendedLookupAlsoMatchesKeyC) {
  Write(StandardImage());
  // b11 is matched with key B, b12 with key A and b14 with key C.
  struct Case { uint8_t b11, b12, b14; bool found; const char* number; uint8_t band; };
  const Case cases[] = {
      {2, 5, 1, true, "VX27-V5       ", 2},
      {2, 5, 2, true, "VX27-U4       ", 4},
      {2, 7, 1, true, "VX29-U2 EXTRA ", 5},
      {2, 7, 2, false, "", 0},
      {5, 2, 1, false, "", 0},  // bytes 11 and 12 the wrong way round
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.b11) << "/" << int(c.b12) << "/" << int(c.b14));
    EXPECT_EQ(ApplyModelDefinition(c.b11, c.b12, c.b14), c.found);
    // The cases share one gModel, so the empty number after a failed case also proves that the
    // number of the case before was cleared.
    EXPECT_EQ(gModel.ModelNumberText.str(), c.number);
    if (c.found) {
      EXPECT_EQ(gModel.ModelInfo.BandCode, c.band);
    }
  }
}

TEST_F(ModelDefinitions, NoMatchClearsFlagsButKeepsLimitsAndDescription) {
  Write(StandardImage());
  ASSERT_TRUE(ApplyModelDefinition(2, 7));  // UHF, Flag4Value 0
  const ModelInfoRecord before = gModel.ModelInfo;
  EXPECT_EQ(before.Uhf, 1);
  EXPECT_EQ(before.UhfSub5, 1);
  EXPECT_EQ(before.Flag4Value, 0);

  EXPECT_FALSE(ApplyModelDefinition(9, 9));
  const ModelInfoRecord& m = gModel.ModelInfo;
  EXPECT_TRUE(gModel.ModelNumberText.empty());
  // An empty text does not count as blank, so the two checks together tell a cleared number from
  // one filled with spaces.
  EXPECT_FALSE(gModel.ModelNumberText.IsBlank());
  EXPECT_EQ(gModel.ModelDescription.str(), "UHF 2W COMPACT");
  // The flags are unsigned, so their sum is 0 only if each one is 0.
  EXPECT_EQ(m.Uhf + m.UhfSub5 + m.HighBand + m.LowBand + m.Band800 + m.Uhf17 + m.HighBand15 + m.HighBand16 + m.UhfSub6, 0);
  // These are the values for no model: 4096 is also what an entry with bit 4 clear gives, and -1
  // is a value no byte from the file can have.
  EXPECT_EQ(m.Flag4Value, 4096);
  EXPECT_EQ(m.ModelByte20, -1);
  EXPECT_EQ(m.FrequencyStep1, 5000);
  EXPECT_EQ(m.FrequencyStep2, 6250);
  EXPECT_DOUBLE_EQ(m.FrequencyLimits[0].lower, before.FrequencyLimits[0].lower);
  EXPECT_DOUBLE_EQ(m.FrequencyLimits[2].upper, before.FrequencyLimits[2].upper);
  EXPECT_EQ(m.BandCode, before.BandCode);
  EXPECT_EQ(m.RatedPower, before.RatedPower);
}

TEST_F(ModelDefinitions, DefaultLimitsForTheFamilyEntries) {
  struct Case { uint8_t keyA, band; double lower, upper; };
  const Case cases[] = {
      {35, 2, 136.0, 156.0}, {35, 3, 150.0, 170.0}, {35, 4, 403.0, 423.0}, {35, 5, 450.0, 470.0},
      {36, 4, 300.0, 500.0},
      // Other bands, and the other family's bands, keep their records.
      {35, 9, 80.0, 90.0},   {36, 2, 80.0, 90.0},   {34, 2, 80.0, 90.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "KeyA " << int(c.keyA) << " band " << int(c.band));
    MdfImage img = StandardImage();
    // The record says 80.0 to 90.0 MHz, far from the built-in limits, so the result shows which
    // source was used. Key A 35 with band 2 must give 136 to 156 in all three pairs; key A 36 with
    // band 2 must keep 80 to 90.
    img.limits[0] = {{800, 900, 800, 900, 800, 900}, c.band};
    img.entries = {{c.keyA, 2, 0, "FAMILY", 0, 0, 0, 0, 1, 0}};
    Write(img);
    ASSERT_TRUE(ApplyModelDefinition(2, c.keyA));
    for (const FrequencyPair& p : gModel.ModelInfo.FrequencyLimits) {
      EXPECT_DOUBLE_EQ(p.lower, c.lower);
      EXPECT_DOUBLE_EQ(p.upper, c.upper);
    }
  }
}

TEST_F(ModelDefinitions, BandCodeSetsBandFlagsAndSteps) {
  // One digit per flag: band 5 has "011000000", so Uhf and UhfSub5 are set. Codes 21 and 255 set
  // no flag, yet the lookup still succeeds. Band 10 has no flag either but takes the 12500 step,
  // so the step cannot be worked out from the flags alone.
  struct Case { uint8_t band; const char* flags; int32_t step; };
  // Flags in the order HighBand Uhf UhfSub5 UhfSub6 Band800 LowBand HighBand15 HighBand16 Uhf17.
  const Case cases[] = {
      {0, "000000000", 5000},  {1, "000000000", 5000},  {2, "100000000", 5000},  {3, "100000000", 5000},
      {4, "010000000", 5000},  {5, "011000000", 5000},  {6, "010100000", 5000},  {7, "010000000", 5000},
      {8, "010000000", 5000},  {9, "000010000", 12500}, {10, "000000000", 12500}, {11, "000001000", 5000},
      {12, "000001000", 5000}, {13, "000001000", 5000}, {14, "000001000", 5000}, {15, "000000100", 5000},
      {16, "000000010", 5000}, {17, "000000001", 5000}, {18, "000000000", 5000}, {19, "100000000", 5000},
      {20, "010000000", 5000}, {21, "000000000", 5000}, {255, "000000000", 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "band " << int(c.band));
    MdfImage img = StandardImage();
    img.limits[0].bandCode = c.band;
    Write(img);
    ASSERT_TRUE(ApplyModelDefinition(2, 5));
    const ModelInfoRecord& m = gModel.ModelInfo;
    // The order must stay that of the strings in the table, since the digits are compared by
    // position.
    const uint8_t got[] = {m.HighBand, m.Uhf, m.UhfSub5, m.UhfSub6, m.Band800, m.LowBand, m.HighBand15, m.HighBand16, m.Uhf17};
    std::string flags;
    // A flag holding anything but 0 or 1 gives a character other than '0' and '1', and the
    // comparison fails.
    for (uint8_t f : got) flags += char('0' + f);
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(m.FrequencyStep1, c.step);
    // The second step follows the first: 5000 goes with 6250, and 12500 with 12500.
    EXPECT_EQ(m.FrequencyStep2, c.step == 5000 ? 6250 : 12500);
  }
}

TEST_F(ModelDefinitions, FeatureWordAndModelCodeFlags) {
  // Bit 4 works backwards and outside the feature list: set, it turns Flag4Value from 4096 to 0.
  // Word 0xFFFF therefore sets 13 features, leaves positions 4, 11 and 12 at 0 and clears
  // Flag4Value. Key A 24 and 27 are the neighbours of the two codes that set ModelCode25or26.
  struct Case { uint8_t keyA; uint16_t word; const char* features; uint16_t flag4; uint8_t code25or26; };
  // Feature[0..15]; bits 4, 11 and 12 never set a feature.
  const Case cases[] = {
      {5, 0x0000, "0000000000000000", 4096, 0}, {5, 0x8000, "0000000000000001", 4096, 0},
      {5, 0x0010, "0000000000000000", 0, 0},    {5, 0xFFFF, "1111011111100111", 0, 0},
      {5, 0x1800, "0000000000000000", 4096, 0}, {25, 0x0001, "1000000000000000", 4096, 1},
      {26, 0x0000, "0000000000000000", 4096, 1}, {24, 0x0000, "0000000000000000", 4096, 0},
      {27, 0x0000, "0000000000000000", 4096, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "KeyA " << int(c.keyA) << " word " << c.word);
    MdfImage img = StandardImage();
    img.entries = {{c.keyA, 2, 0, "F", 0, 0, 0, 0, 1, c.word}};
    Write(img);
    ASSERT_TRUE(ApplyModelDefinition(2, c.keyA));
    std::string features;
    for (uint8_t f : gModel.ModelInfo.Feature) features += char('0' + f);
    EXPECT_EQ(features, c.features);
    EXPECT_EQ(gModel.ModelInfo.Flag4Value, c.flag4);
    EXPECT_EQ(gModel.ModelInfo.ModelCode25or26, c.code25or26);
  }
}

TEST_F(ModelDefinitions, TwoRadiosInARowGetTheirOwnEntries) {
  Write(StandardImage());
  // The first radio is UHF with feature 15, the second high band without it. A lookup that only
  // set flags and did not clear them would carry Uhf and Feature[15] over to the second.
  ASSERT_TRUE(ApplyModelDefinition(2, 5, 2));
  EXPECT_EQ(gModel.ModelInfo.RatedPower, 4);
  EXPECT_EQ(gModel.ModelInfo.Feature[15], 1);
  ASSERT_TRUE(ApplyModelDefinition(2, 5, 1));
  EXPECT_EQ(gModel.ModelNumberText.str(), "VX27-V5       ");
  EXPECT_EQ(gModel.ModelInfo.RatedPower, 5);
  EXPECT_EQ(gModel.ModelInfo.Feature[15], 0);
  EXPECT_EQ(gModel.ModelInfo.Uhf, 0);
  EXPECT_EQ(gModel.ModelInfo.HighBand, 1);
}

TEST_F(ModelDefinitions, TestFrequencyTableLoadsEvenWhenNothingIsFound) {
  // Three ways to reach NotFound, as opposed to Unusable: the file itself can be read, but its
  // list holds no entry for the keys.
  struct Case { const char* what; int entries; int extraCount; };
  const Case cases[] = {{"Count 0", 0, 0}, {"list runs off the file", 1, 5}, {"no entry matches", 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MdfImage img = StandardImage();
    img.entries.resize(size_t(c.entries));
    // Key A 30 keeps the remaining entries from matching the 5 asked for below.
    for (MdfEntry& e : img.entries) e.keyA = 30;
    img.extraCount = c.extraCount;
    std::vector<uint8_t> bytes = img.Bytes();
    // Count says 6, but after the one real entry only 10 of the next 24 bytes exist. The cut entry
    // must end the search as NotFound, not as an unusable file.
    if (c.extraCount > 0) bytes.resize(bytes.size() + 10, 0);  // part of one more entry
    Write(bytes);
    // The filler differs from both expected bytes, E8 and E7, so a table that was not loaded
    // cannot pass.
    gModel.ModelInfo.TestFrequencyTable.fill(0xAA);
    EXPECT_EQ(LookupModel(5, 2), ModelLookup::NotFound);
    EXPECT_EQ(gModel.ModelInfo.TestFrequencyTable[0], 1000 & 0xFF);
    EXPECT_EQ(gModel.ModelInfo.TestFrequencyTable[510], 1255 & 0xFF);
  }
}

TEST_F(ModelDefinitions, SelectTestFrequencySetByRecordSize) {
  struct Case { uint16_t recordSize; int set; double first0, second0, first7, second7; };
  // Words are 1000 + index; set t starts at word 16t; pair i at words 16t + 2i, 16t + 2i + 1.
  const Case cases[] = {
      {64, 0, 100.0, 100.1, 101.4, 101.5},
      {64, 1, 101.6, 101.7, 103.0, 103.1},
      {64, 15, 124.0, 124.1, 125.4, 125.5},
      // 32-byte records fill only the even sets.
      {32, 2, 103.2, 103.3, 104.6, 104.7},
      {32, 3, 0.0, 0.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "size " << c.recordSize << " set " << c.set);
    MdfImage img = StandardImage();
    // The image cuts its frequency records to this size, but the table still gives each record 64
    // bytes. With 32, record 1 fills set 2, from word 1032 or 103.2 MHz, and set 3 stays at zero;
    // choosing that set still succeeds.
    img.recordSize[5] = c.recordSize;
    if (c.recordSize == 32) {
      // Record k (set 2k) takes words 32k .. 32k + 15.
      for (int k = 0; k < 8; ++k)
        for (int w = 0; w < 16; ++w) img.testWords[size_t(32 * k + w)] = uint16_t(1000 + 32 * k + w);
    }
    Write(img);
    ASSERT_TRUE(ApplyModelDefinition(2, 5));
    ASSERT_TRUE(SelectTestFrequencySet(c.set));
    EXPECT_DOUBLE_EQ(gModel.ModelInfo.TestFrequencies1[0], c.first0);
    EXPECT_DOUBLE_EQ(gModel.ModelInfo.TestFrequencies2[0], c.second0);
    EXPECT_DOUBLE_EQ(gModel.ModelInfo.TestFrequencies1[7], c.first7);
    EXPECT_DOUBLE_EQ(gModel.ModelInfo.TestFrequencies2[7], c.second7);
  }
}

TEST_F(ModelDefinitions, SetNumberOutsideTheTableClearsTheLists) {
  Write(StandardImage());
  ASSERT_TRUE(ApplyModelDefinition(2, 5));
  for (int t : {-1, 16, 255}) {
    // A good set fills the lists first, so the zeros checked below come from the refused call and
    // not from an earlier state.
    ASSERT_TRUE(SelectTestFrequencySet(1));
    EXPECT_FALSE(SelectTestFrequencySet(t)) << t;
    for (size_t i = 0; i < 8; ++i) {
      EXPECT_EQ(gModel.ModelInfo.TestFrequencies1[i], 0.0);
      EXPECT_EQ(gModel.ModelInfo.TestFrequencies2[i], 0.0);
    }
  }
}

// Every layout here would make a reader that trusts the file read past an
// area or outside the file. Each must fail the lookup and change nothing.
TEST_F(ModelDefinitions, UnusableLayoutsFailTheLookupCleanly) {
  // A spoiler gets both the image and its bytes: it either patches the bytes in place or changes
  // the image and lays it out again into f.
  struct Case { const char* what; void (*spoil)(MdfImage&, std::vector<uint8_t>&); };
  auto put16 = [](std::vector<uint8_t>& f, size_t at, uint16_t v) { f[at] = uint8_t(v); f[at + 1] = uint8_t(v >> 8); };
  // The spoilers are plain function pointers, so their lambdas cannot capture. A static variable
  // can be used without a capture.
  static decltype(put16) p16 = put16;
  // Offsets are 32 bits wide, and some cases change only the upper half. The limits section starts
  // at 736; setting byte 2 to 1 makes that 66272, and a reader that kept 16 bits would still see
  // 736 and find the records.
  const Case cases[] = {
      {"empty file", [](MdfImage&, std::vector<uint8_t>& f) { f.clear(); }},
      {"header cut short", [](MdfImage&, std::vector<uint8_t>& f) { f.resize(47); }},
      {"model record larger than 16", [](MdfImage&, std::vector<uint8_t>& f) { p16(f, RecordSizeField(0), 17); }},
      {"description larger than 16", [](MdfImage&, std::vector<uint8_t>& f) { p16(f, RecordSizeField(1), 17); }},
      {"limits larger than 14", [](MdfImage&, std::vector<uint8_t>& f) { p16(f, RecordSizeField(2), 15); }},
      {"test frequencies larger than 64", [](MdfImage&, std::vector<uint8_t>& f) { p16(f, RecordSizeField(5), 65); }},
      {"huge record size", [](MdfImage&, std::vector<uint8_t>& f) { p16(f, RecordSizeField(2), 0xFFFF); }},
      {"model records beyond the file", [](MdfImage&, std::vector<uint8_t>& f) { f[OffsetField(0) + 3] = 0x7F; }},
      {"descriptions beyond the file", [](MdfImage&, std::vector<uint8_t>& f) { p16(f, OffsetField(1), 0xFFF0); }},
      {"limits beyond the file", [](MdfImage&, std::vector<uint8_t>& f) { f[OffsetField(2) + 2] = 0x01; }},
      {"list beyond the file", [](MdfImage&, std::vector<uint8_t>& f) { f[OffsetField(4) + 3] = 0xFF; }},
      {"test frequencies beyond the file", [](MdfImage&, std::vector<uint8_t>& f) { f[OffsetField(5) + 2] = 0x10; }},
      {"limits record number past the end",
       [](MdfImage& img, std::vector<uint8_t>& f) {
         // Limits start at 736 with 14 bytes each, so record 200 would lie at 3536 in a file of
         // 1362 bytes.
         img.entries[0].limitsRecord = 200;
         f = img.Bytes();
       }},
      {"description record number past the end",
       [](MdfImage& img, std::vector<uint8_t>& f) {
         img.entries[0].descriptionRecord = 255;
         f = img.Bytes();
       }},
      {"file ends inside the test frequencies",
       [](MdfImage& img, std::vector<uint8_t>& f) {
         // With no entries written, the test frequencies are the last bytes of the file, so
         // dropping one byte cuts their last record.
         img.entries.clear();
         f = img.Bytes();
         f.resize(f.size() - 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MdfImage img = StandardImage();
    std::vector<uint8_t> bytes = img.Bytes();
    c.spoil(img, bytes);
    Write(bytes);
    // Each layout starts from a reset model, so nothing from the case before can hide a change.
    // The name goes in after the reset because the lookup needs it.
    ResetModelState();
    gModel.ModelInfo.Name = "VX27";
    // Marker bytes make even a partly copied table or record show up in the comparisons below.
    gModel.ModelInfo.TestFrequencyTable.fill(0xAA);
    gModel.ModelInfo.ModelRecord.fill(0xBB);
    const ModelInfoRecord before = gModel.ModelInfo;
    EXPECT_EQ(LookupModel(5, 2), ModelLookup::Unusable);
    EXPECT_EQ(LookupModel(5, 2, 1), ModelLookup::Unusable);
    EXPECT_FALSE(ApplyModelDefinition(2, 5));
    EXPECT_TRUE(gModel.ModelNumberText.empty());
    EXPECT_EQ(gModel.ModelInfo.TestFrequencyTable, before.TestFrequencyTable);
    EXPECT_EQ(gModel.ModelInfo.ModelRecord, before.ModelRecord);
    EXPECT_TRUE(gModel.ModelDescription.IsBlank());
    // A handle of -1 means closed: a failed lookup must not leave the file open.
    EXPECT_EQ(gModelDefinitions.FileHandle, -1);
  }
}

TEST_F(ModelDefinitions, ReadSectionRecordKeepsToItsAreaAndSixteenBitReach) {
  MdfImage img = StandardImage();
  // Records of 200 bytes put the 16-bit limit of 32767 between record 163, at 32600, and record
  // 164, at 32800. Both lie inside the lengthened file, so only the reach can stop the second. The
  // section's Count of 0 does not stop the read.
  img.recordSize[3] = 200;
  std::vector<uint8_t> bytes = img.Bytes();
  bytes.resize(bytes.size() + 50000, 0x55);  // room for far records
  Write(bytes);
  ASSERT_TRUE(OpenModelDefinitionFile());
  uint8_t area[200] = {};
  EXPECT_TRUE(ReadSectionRecord(3, 163, area));   // 32600: within reach
  EXPECT_FALSE(ReadSectionRecord(3, 164, area));  // 32800: beyond 16-bit addressing
  EXPECT_FALSE(ReadSectionRecord(3, 0, std::span<uint8_t>(area, 199)));  // record larger than the area
  EXPECT_FALSE(ReadSectionRecord(6, 0, area));
  EXPECT_FALSE(ReadSectionRecord(-1, 0, area));
  EXPECT_FALSE(ReadSectionRecord(0, -1, area));
  EXPECT_TRUE(ReadSectionRecord(0, 39, area));
  EXPECT_EQ(area[0], 39 * 16 & 0xFF);
  CloseModelDefinitionFile();
  EXPECT_FALSE(ReadSectionRecord(0, 0, area));  // the file is closed
}

TEST_F(ModelDefinitions, ADiskErrorTheTechnicianLetsFailEndsTheLookup) {
  Write(StandardImage());
  // Each round lets nth - 1 reads through and fails the next. The upper bound of 12 holds only
  // while this lookup makes at least twelve reads; with fewer, the last rounds would find the
  // model.
  for (int nth = 1; nth <= 12; ++nth) {
    SCOPED_TRACE(::testing::Message() << "read " << nth << " fails");
    auto faulty = std::make_unique<FaultyFileSystem>();
    faulty->FailOn(FaultyFileSystem::Op::Read, 31, nth - 1);
    World().SetFiles(std::move(faulty));
    gModel.ModelInfo.TestFrequencyTable.fill(0xAA);
    EXPECT_EQ(LookupModel(5, 2, 2), ModelLookup::Unusable);
    // Even a late failure must leave the old table, so a lookup may not store the new one before
    // its reads have succeeded.
    EXPECT_EQ(gModel.ModelInfo.TestFrequencyTable[0], 0xAA);
    EXPECT_EQ(gModelDefinitions.FileHandle, -1);
  }
}

// The technician inserts the disk while the box is up: the file is there
// from the second attempt on.
class DiskInsertedAfterFirstOpen : public PosixFileSystem {
 public:
  explicit DiskInsertedAfterFirstOpen(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  int Open(const std::string& path, OpenMode mode) override {
    // Every open is counted, whatever its path. The second one finds the file, written just before
    // under the path asked for.
    if (++opens_ == 2) ScratchDir::WriteFile(path, std::string(bytes_.begin(), bytes_.end()));
    return PosixFileSystem::Open(path, mode);
  }

 private:
  std::vector<uint8_t> bytes_;
  int opens_ = 0;
};

TEST_F(ModelDefinitions, MissingFileAsksForTheDisk) {
  // No key is scripted, so the lookup gets no further than the box, whose rows can then be read
  // from the screen.
  EXPECT_TRUE(RunUntilScriptEnds([] { (void)LookupModel(5, 2); }));
  EXPECT_NE(RowText(13).find("Model Definition File"), std::string::npos);
  EXPECT_NE(RowText(14).find("Not Found."), std::string::npos);
  EXPECT_NE(RowText(15).find("Insert Disk"), std::string::npos);
  EXPECT_NE(RowText(16).find("Press F2 to Continue."), std::string::npos);
  EXPECT_NE(RowText(19).find("ABORT"), std::string::npos);
}

TEST_F(ModelDefinitions, F10GivesUpAndF2TriesAgain) {
  // Each F2 tries the file again and brings the box back, since the file is still missing; F10
  // answers the third box.
  Keys("F2 F2 F10");
  EXPECT_EQ(LookupModel(5, 2), ModelLookup::Unusable);
  EXPECT_TRUE(gModelDefinitions.DiskRefused);
  EXPECT_TRUE(World().ScriptEmpty());  // asked three times

  // The first open still fails, so the box comes up once more, and the single F2 leads to the open
  // that succeeds.
  World().SetFiles(std::make_unique<DiskInsertedAfterFirstOpen>(StandardImage().Bytes()));
  Keys("F2");
  EXPECT_TRUE(ApplyModelDefinition(2, 5));
  EXPECT_EQ(gModel.ModelNumberText.str(), "VX27-V5       ");
  // The refusal must not stick: a later lookup that gets its file clears it.
  EXPECT_FALSE(gModelDefinitions.DiskRefused);
}

}  // namespace
