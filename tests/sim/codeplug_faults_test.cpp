/*
 * Checks the two ways of spoiling a simulated radio's memory image on purpose. Each test builds a
 * fresh default image, applies one fault and compares the bytes with the block checksums. Putting
 * a block apart may change nothing but its checksum byte, while aiming a pointer must leave the
 * checksum around it valid, so that each fault shows up alone. The texts that name blocks and
 * pointers are parsed here too, malformed ones included.
 */
#include <gtest/gtest.h>

#include <string>

#include "sim/codeplug.h"
#include "sim/codeplug_faults.h"

namespace {

// The length leaves out the checksum, which is the byte right after the block: 0xB600 + 42 puts
// the identity block's at 0xB62A.
struct BlockCase {
  const char* name;
  CodeplugBlock block;
  uint16_t address;
  int length;
};

class PutBlockApartTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(PutBlockApartTest, OnlyThatBlockStopsMatchingItsChecksum) {
  const BlockCase c = GetParam();
  MemoryImage m = BuildCodeplug(CodeplugOptions{});
  const MemoryImage before = m;
  EXPECT_EQ(ParseCodeplugBlock(c.name), c.block);
  PutBlockApart(m, c.block);
  const auto checksum = static_cast<uint16_t>(c.address + c.length);
  EXPECT_NE(m[checksum], BlockChecksumAt(m, c.address, c.length));
  for (size_t i = 0; i < m.size(); ++i) {
    if (i != checksum) {
      // ASSERT stops at the first stray byte instead of reporting up to 65536 of them.
      ASSERT_EQ(m[i], before[i]) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Blocks, PutBlockApartTest,
                         ::testing::Values(BlockCase{"identity", CodeplugBlock::Identity, 0xB600, 42},
                                           BlockCase{"low-port", CodeplugBlock::LowPort, 0xB62B, 59},
                                           BlockCase{"band-limits", CodeplugBlock::BandLimits, 0xB667, 44},
                                           BlockCase{"second-alignment", CodeplugBlock::SecondAlignment, 0xB6A0, 34}),
                         [](const auto& test) {
                           std::string name = test.param.name;
                           // Test names may not contain a dash, so "low-port" becomes "low_port".
                           for (char& ch : name) ch = ch == '-' ? '_' : ch;
                           return name;
                         });

TEST(AimPointer, WritesTheWordAndKeepsTheBandBlockMatching) {
  MemoryImage m = BuildCodeplug(CodeplugOptions{});
  std::string error;
  const auto scratch = ParsePointerAim("scratch=B600", error);
  ASSERT_TRUE(scratch.has_value()) << error;
  AimPointer(m, *scratch);
  EXPECT_EQ(ReadWord(m, kControlBlock + 0x1B), 0xB600);
  const auto second = ParsePointerAim("second=b62b", error);
  ASSERT_TRUE(second.has_value()) << error;
  AimPointer(m, *second);
  EXPECT_EQ(ReadWord(m, kSecondBlockPointerAddress), 0xB62B);
  // The pointer word at 0xB691 lies inside the band-limits block, which runs from 0xB667 to
  // 0xB692. Changing it without renewing the checksum at 0xB693 would add a second fault.
  EXPECT_EQ(m[0xB693], BlockChecksumAt(m, 0xB667, 44)) << "the pointer is the only fault";
  EXPECT_EQ(DescribePointerAim(*second), "pointer second aimed at B62B");
}

TEST(AimPointer, MalformedTextsAreRefusedWithAReason) {
  // In order: no equals sign, an unknown pointer, no digits, a value too big for 16 bits, and a
  // character that is not a hex digit.
  for (const char* text : {"scratch", "stack=B600", "scratch=", "scratch=10000", "scratch=B6G0"}) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(ParsePointerAim(text, error).has_value());
    EXPECT_NE(error.find("pointer"), std::string::npos);
  }
}

}  // namespace
