/*
 * Checks the memory image the simulated radio starts with, for each model. The image is built anew
 * in each test and read at fixed addresses, then compared with the factory serial, the table of
 * builds and the rule that a block and its checksum add up to zero. The second alignment block is
 * the exception: its place is taken from the pointer stored in the image.
 */
#include <gtest/gtest.h>

#include <string>

#include "case_names.h"
#include "sim/codeplug.h"

namespace {

struct ModelCase {
  RadioModel model;
  uint8_t modelCode12;
};

// GoogleTest finds this by its name and argument types and uses it to show the parameter when a
// test fails.
void PrintTo(const ModelCase& c, std::ostream* os) { *os << (c.model == RadioModel::Vx27 ? "VX27" : "VX29"); }

class CodeplugTest : public ::testing::TestWithParam<ModelCase> {};

TEST_P(CodeplugTest, IdentityBytesAreTheOnesTheModelFilesExpect) {
  const MemoryImage m = BuildCodeplug({GetParam().model, false});
  EXPECT_EQ(m[kIdentityAddress + 11], 0x02);
  EXPECT_EQ(m[kIdentityAddress + 12], GetParam().modelCode12);
  EXPECT_EQ(m[kIdentityAddress + 13], 0x31);
  EXPECT_EQ(m[kIdentityAddress + 14], 0x01);
  const std::string serial(reinterpret_cast<const char*>(&m[kIdentityAddress]), 10);
  EXPECT_EQ(serial, FactorySerial(GetParam().model));
  // The false given to BuildCodeplug leaves the serial number in place, so none of its ten
  // characters may be a blank.
  EXPECT_EQ(serial.find(' '), std::string::npos);
}

// The family's byte in the firmware header and its factory model name come
// from the builds' table, found by the program's name as radiosim is told it.
TEST_P(CodeplugTest, FamilyIdentityComesFromTheBuildsTable) {
  const BuildRow& build = GetParam().model.Build();
  RadioModel named;
  ASSERT_TRUE(RadioModelNamed(build.program, named));
  EXPECT_EQ(named, GetParam().model);
  const MemoryImage m = BuildCodeplug({named, false});
  EXPECT_EQ(m[2], build.radioId);
  std::string factoryModel = build.factoryModel;
  // The image holds the name in exactly eight characters, so a shorter one is padded with blanks
  // before comparing.
  factoryModel.resize(8, ' ');
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m[kIdentityAddress + 21]), 8), factoryModel);
}

TEST(RadioModelNamed, AnUnknownProgramIsNoRadio) {
  RadioModel model;
  EXPECT_FALSE(RadioModelNamed("vx30", model));
}

TEST_P(CodeplugTest, EveryBlockSumsToZeroWithItsChecksum) {
  const MemoryImage m = BuildCodeplug({GetParam().model, false});
  auto sum = [&](uint16_t from, int length) {
    unsigned s = 0;
    // The cast keeps the address within 16 bits, so the index can't run past the 64 KB image.
    for (int i = 0; i < length; ++i) s += m[static_cast<uint16_t>(from + i)];
    return s & 0xFF;
  };
  // Each count is the block's length plus one for its checksum: 42 + 1 here. A sum that is a
  // multiple of 256 leaves zero in the low byte.
  EXPECT_EQ(sum(0xB600, 43), 0u) << "identity block and 0xB62A";
  EXPECT_EQ(sum(0xB62B, 60), 0u) << "low-port alignment block including 0xB666";
  EXPECT_EQ(sum(0xB667, 45), 0u) << "band-limit block and 0xB693";
  const uint16_t second = ReadWord(m, 0xB691);
  ASSERT_EQ(SecondBlockLength(m), 34);  // version byte 0x31 is above 0x10
  EXPECT_EQ(sum(second, 35), 0u) << "second alignment block and its checksum";
}

INSTANTIATE_TEST_SUITE_P(Models, CodeplugTest,
                         ::testing::Values(ModelCase{RadioModel::Vx27, 0x05}, ModelCase{RadioModel::Vx29, 0x07}),
                         CaseName());

}  // namespace
