// What the service record holds after a technician's work on the simulated
// radio, what it tells at the next identification, and that a record that
// cannot be kept never stands in the radio's way.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "alignment/alignment_screens.h"
#include "core/radio_info_print.h"
#include "files/block_archive.h"
#include "files/configuration.h"
#include "files/texts.h"
#include "job_sheet_visits.h"
#include "radioinfo/bandwidth_screen.h"
#include "radioinfo/serial_number_screen.h"
#include "radiolink/bus_packet.h"
#include "record/sha256.h"
#include "record_fixture.h"
#include "sim/codeplug.h"
#include "sim/codeplug_faults.h"
#include "sim/memory_file.h"
#include "ui/menu_bar_numbers.h"

namespace {

// The identity, low-port and band-limit blocks lie end to end, each with its checksum byte behind
// its data: B600 + 42 = B62A, then B62B + 59 = B666, then B667 + 44 = B693. A byte poked one place
// off lands in the neighbouring block.
constexpr uint16_t kBandBlock = 0xB667;
// Counts the data without the checksum, as kIdentityLength does, so reading the whole block takes
// + 1. kLowPortLength already includes the checksum and is used as it is.
constexpr size_t kBandBlockLength = 44;
constexpr uint16_t kIdentity = 0xB600;
constexpr size_t kIdentityLength = 42;
constexpr uint16_t kLowPortBlock = 0xB62B;
constexpr size_t kLowPortLength = 60;  // 59 bytes and the checksum
constexpr uint16_t kLowPortValue = 0xB648;

// Binary mode and the raw stream iterators keep every byte, whitespace included, so that the text
// can be hashed. A file that cannot be opened gives an empty string, whose hash then differs from
// that of any archive with content.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(RecordTest, BandwidthProgrammingLeavesItsVisitReadsAndWrite) {
  ASSERT_FALSE(IdentifyStopsAtPopup());
  const std::vector<uint8_t> before = Memory(kBandBlock, kBandBlockLength + 1);
  Press("Up F8");
  // Run is true when the keys run out with the screen still open, and false once the screen was
  // left. The status line can therefore be checked here before F10 leaves on the next run.
  ASSERT_TRUE(Run(BandwidthScreen));
  EXPECT_EQ(StatusText(), "Radio Programmed And Verified.| Recorded In Service Record.") << GridDump();
  // Into the screen once more (it reads the block again), and out.
  Press("F10");
  ASSERT_FALSE(Run(BandwidthScreen));
  RecordVisitEnd();
  const std::vector<uint8_t> after = Memory(kBandBlock, kBandBlockLength + 1);
  // Without a real change the comparisons below could not tell a row holding the old bytes from
  // one holding the new.
  ASSERT_NE(before, after);

  const std::vector<VisitRecord> visits = Visits();
  ASSERT_EQ(visits.size(), 1u);
  const VisitRecord& r = visits[0];
  EXPECT_EQ(r.visit.serial, Bytes(FactorySerial(RadioModel::Vx27)));
  EXPECT_EQ(r.visit.modelCode, (RecordBytes{0x02, 0x05}));
  EXPECT_EQ(r.visit.modelNumber, kVx27ModelNumber);
  EXPECT_EQ(r.visit.modelDescription, "UHF PORTABLE");
  EXPECT_EQ(r.visit.softwareVersion, Radio().Peek(0xB60D));
  EXPECT_EQ(r.visit.variant, Radio().Peek(0xB60E));
  EXPECT_EQ(r.visit.program, "vx27");
  EXPECT_EQ(r.visit.programVersion, "R020000");
  EXPECT_FALSE(r.visit.host.empty());
  EXPECT_FALSE(r.visit.login.empty());
  EXPECT_FALSE(r.visit.ended.empty());

  // The identity; each block identification checks, with its checksum; the
  // block as the screen read it, the read-back, the block as the second
  // opening read it.
  ASSERT_EQ(r.reads.size(), 8u);
  EXPECT_EQ(r.reads[0].address, kIdentity);
  EXPECT_EQ(r.reads[0].bytes, Memory(kIdentity, kIdentityLength));
  // This first read takes the 42 data bytes only, so there is no checksum to judge and the verdict
  // stays empty. The next row holds the same block with its checksum, 43 bytes, and does carry a
  // verdict.
  EXPECT_FALSE(r.reads[0].checksumOk.has_value());
  // The place of the second alignment block is worked out from the radio's memory. The length that
  // comes back leaves out the checksum, hence the + 1 where the block is read below.
  uint16_t second = 0;
  int secondLength = 0;
  CodeplugBlockPlace(Radio().Memory(), CodeplugBlock::SecondAlignment, second, secondLength);
  const std::pair<uint16_t, std::vector<uint8_t>> checked[] = {
      {kIdentity, Memory(kIdentity, kIdentityLength + 1)},
      {kLowPortBlock, Memory(kLowPortBlock, kLowPortLength)},
      {kBandBlock, before},
      {second, Memory(second, static_cast<size_t>(secondLength) + 1)},
  };
  // The order counts: row 0 is the bare identity, so the four checked blocks must stand in rows 1
  // to 4 in the order of this table. With the screen's read, the read-back and the second
  // opening's read that makes 1 + 4 + 3 = 8.
  for (size_t i = 0; i < std::size(checked); ++i) {
    EXPECT_EQ(r.reads[1 + i].address, checked[i].first) << i;
    EXPECT_EQ(r.reads[1 + i].bytes, checked[i].second) << i;
    EXPECT_EQ(r.reads[1 + i].checksumOk, std::optional<bool>(true)) << i;
  }
  EXPECT_EQ(r.reads[5].address, kBandBlock);
  EXPECT_EQ(r.reads[5].bytes, before) << "with the checksum byte the screen read after it";
  EXPECT_EQ(r.reads[5].checksumOk, std::optional<bool>(true));
  EXPECT_EQ(r.reads[6].bytes, after);
  EXPECT_EQ(r.reads[6].checksumOk, std::optional<bool>(true));
  EXPECT_EQ(r.reads[7].bytes, after);

  ASSERT_EQ(r.writes.size(), 1u);
  const WriteRow& w = r.writes[0];
  EXPECT_EQ(w.address, kBandBlock);
  // The write row carries whole blocks, checksum included, so its two sides can be compared
  // directly with memory taken before and after the screen ran.
  EXPECT_EQ(w.before, before);
  EXPECT_EQ(w.written, after);
  EXPECT_EQ(w.result, std::optional<std::string>("verified"));
  EXPECT_EQ(w.readBack, "equal");
  EXPECT_TRUE(r.keyings.empty());
  EXPECT_TRUE(r.mismatches.empty());

  ASSERT_EQ(r.archives.size(), 1u);
  // The write names the archive listed with the visit. The recorded hash is compared with one
  // worked out anew from the file on disk, so a changed or incomplete file would show.
  EXPECT_EQ(w.archive, r.archives[0].file);
  const std::string archive = FileBytes(r.archives[0].file);
  EXPECT_EQ(r.archives[0].sha256, Sha256Hex(Bytes(archive)));
}

TEST_F(RecordTest, SerialNumberProgrammingRecordsTheIdentityBeforeAndAfter) {
  // The second argument asks for a radio with a blank serial number, which reads as ten spaces.
  // The serial number screen opens for such a radio only.
  UseRadio(std::make_shared<SimRadio>(RadioModel::Vx27, true));
  ASSERT_FALSE(IdentifyStopsAtPopup());
  const std::vector<uint8_t> before = Memory(kIdentity, kIdentityLength + 1);
  Press("text:ab12 F8 F10");
  ASSERT_FALSE(Run(SerialNumberScreen));
  RecordVisitEnd();
  const std::vector<uint8_t> after = Memory(kIdentity, kIdentityLength + 1);
  // The serial number is the first ten bytes of the identity block. What was typed as ab12 is
  // stored in capitals and filled up with six spaces.
  ASSERT_EQ(std::string(after.begin(), after.begin() + 10), "AB12      ");

  const std::vector<VisitRecord> visits = Visits();
  ASSERT_EQ(visits.size(), 1u);
  EXPECT_EQ(visits[0].visit.serial, Bytes("          ")) << "the visit is of the radio as it came";
  ASSERT_EQ(visits[0].writes.size(), 1u);
  const WriteRow& w = visits[0].writes[0];
  EXPECT_EQ(w.address, kIdentity);
  EXPECT_EQ(w.before, before);
  EXPECT_EQ(w.written, after);
  EXPECT_EQ(w.result, std::optional<std::string>("verified"));
  EXPECT_TRUE(visits[0].keyings.empty());
}

TEST_F(RecordTest, KeyedLowPortAdjustmentRecordsEachWriteAndOneKeying) {
  ASSERT_FALSE(IdentifyStopsAtPopup());
  const std::vector<uint8_t> asRead = Memory(kLowPortBlock, kLowPortLength);
  const uint8_t value = Radio().Peek(kLowPortValue);
  // F6 keys the radio and writes the value as read, Up writes it one higher, the second F6 and F10
  // end the keying and leave the screen. That makes two writes within one keying.
  Press("F6 Up F6 F10");
  ASSERT_FALSE(Run(LowPortScreen));
  RecordVisitEnd();
  EXPECT_EQ(Radio().Peek(kLowPortValue), value + 1);

  const std::vector<VisitRecord> visits = Visits();
  ASSERT_EQ(visits.size(), 1u);
  const VisitRecord& r = visits[0];
  // 1 + 4 + 1 = 6. The two writes add no read rows here, whereas the bandwidth screen's read-back
  // has a row of its own.
  ASSERT_EQ(r.reads.size(), 6u) << "the identity, the four blocks identification checks, the screen's";
  EXPECT_EQ(r.reads[5].address, kLowPortBlock);
  EXPECT_EQ(r.reads[5].bytes, asRead);
  EXPECT_EQ(r.reads[5].checksumOk, std::optional<bool>(true));

  // Keyed on: the value as read; then Up: one more. Each with its checksum.
  auto with = [&](uint8_t v) {
    // Builds the whole block expected for a given value: the value goes to index B648 - B62B = 29,
    // and the sixtieth byte becomes the checksum of the 59 before it.
    std::vector<uint8_t> b = asRead;
    b[kLowPortValue - kLowPortBlock] = v;
    b.back() = ChecksumOf(std::vector<uint8_t>(b.begin(), b.end() - 1));
    return b;
  };
  // The rows must form a chain: what the first write left is what the second found. The first
  // writes the value unchanged, yet it still has a row of its own.
  ASSERT_EQ(r.writes.size(), 2u);
  EXPECT_EQ(r.writes[0].before, asRead);
  EXPECT_EQ(r.writes[0].written, with(value));
  EXPECT_EQ(r.writes[1].before, with(value));
  EXPECT_EQ(r.writes[1].written, with(static_cast<uint8_t>(value + 1)));
  EXPECT_EQ(r.writes[1].written, Memory(kLowPortBlock, kLowPortLength));
  for (const WriteRow& w : r.writes) {
    EXPECT_EQ(w.address, kLowPortBlock);
    EXPECT_EQ(w.result, std::optional<std::string>("verified"));
  }
  ASSERT_EQ(r.keyings.size(), 1u) << "keyed again after each write is still one keying";
  EXPECT_FALSE(r.keyings[0].off.empty());
  EXPECT_GT(r.keyings[0].durationMs, 2000);
  EXPECT_EQ(r.archives.size(), 1u);
}

TEST_F(RecordTest, RadioReportPrintsTheRadioAsReadNowAndTheChangesOfThisVisit) {
  ASSERT_FALSE(IdentifyStopsAtPopup());
  const std::vector<uint8_t> before = Memory(kBandBlock, kBandBlockLength + 1);
  Press("Up F8 F10");
  ASSERT_FALSE(Run(BandwidthScreen));
  const std::vector<uint8_t> after = Memory(kBandBlock, kBandBlockLength + 1);
  // B666 is the checksum byte of the low-port block, B62B + 59. One more, even wrapping from FF to
  // 00, makes it wrong without touching the data or the band limits that begin at B667. As it
  // changes after the screen was left, only a report that reads the radio anew can print the
  // mismatch.
  Radio().Poke(0xB666, static_cast<uint8_t>(Radio().Peek(0xB666) + 1));
  PrintRadioInformation(kViewMenuBar);

  const std::string& paper = World().Paper().printed;
  EXPECT_NE(paper.find("RADIO REPORT"), std::string::npos) << paper;
  EXPECT_NE(paper.find("Serial number:   527H041902"), std::string::npos) << paper;
  EXPECT_NE(paper.find("Tx bandwidth:    "), std::string::npos) << paper;
  EXPECT_NE(paper.find("Band limits at B667: checksum matches"), std::string::npos) << paper;
  EXPECT_NE(paper.find("Low-port alignment at B62B: CHECKSUM DOES NOT MATCH"), std::string::npos) << paper;
  EXPECT_NE(paper.find("block B667: verified, read back equal"), std::string::npos) << paper;
  // Two bytes as " XX XX" take six characters and the closing NUL, so eight are enough.
  char hex[8];
  std::snprintf(hex, sizeof hex, " %02X %02X", before[0], before[1]);
  EXPECT_NE(paper.find(std::string("before") + hex), std::string::npos) << paper;
  // The block has 45 bytes with its checksum, so bytes 32 to 44, thirteen of them, form the last
  // row. Bytes within a row are one space apart, so the three extra spaces in front make sure the
  // match begins at the start of a row.
  std::string lastRow = "   ";
  for (size_t i = 32; i < after.size(); ++i) {
    std::snprintf(hex, sizeof hex, " %02X", after[i]);
    lastRow += hex;
  }
  EXPECT_NE(paper.find(lastRow), std::string::npos) << "the last row of the bytes after\n" << paper;
}

// In French the radio report's changes and alignments reach the printer in
// its own code page, their labels still in line.
TEST_F(RecordTest, RadioReportPrintsTheChangesInTheConfiguredLanguage) {
  ASSERT_FALSE(IdentifyStopsAtPopup());
  Press("Up F8 F10");
  ASSERT_FALSE(Run(BandwidthScreen));
  ASSERT_TRUE(RecordAlignment(LowPortAlignment()));
  // The language changes only after the work was recorded, so the report has to find its words
  // when it prints. It is set back at once because the configuration is global.
  gConfig.Language = 3;
  PrintRadioInformation(kViewMenuBar);
  gConfig.Language = 1;

  const std::string& paper = World().Paper().printed;
  // What was aligned and how it ended, in the alignment screens' words.
  const std::string alignment = "alignement " + std::string(SayIn(3, TextId::align_words_low_port_modulation)) +
                                " : R\x90USSI (" + std::string(SayIn(3, TextId::align_words_within_tolerance)) + ")";
  // The paper carries single bytes of the printer's code page, 82 for a small e with acute and 90
  // for the capital. Some literals are split after \x82 because a hex escape swallows every hex
  // digit that follows, and c, e and a are such digits. The list must hold one type, so the
  // composed string goes in as c_str().
  for (const std::string expected : {"Tx inf\x82rieure : 403.00000 -> 403.00500 MHz", "v\x82rifi\x82" "e, relecture identique",
                               alignment.c_str(),
                               "trouv\x82  valeur 18  mesur\x82 2.78 kHz", "laiss\x82  valeur 20  mesur\x82 3.01 kHz",
                               // Longer than the paper: on under its indent.
                               "appareil de mesure Hewlett-Packard,8920B,US35000123,B.07.02  \x82" "ch\x82" "ance\r\n"
                               "            d'\x82talonnage non fix\x82" "e\r\n"}) {
    EXPECT_NE(paper.find(expected), std::string::npos) << expected << " in\n" << paper;
  }
  std::istringstream lines(paper);
  // getline cuts at the line feed and leaves the carriage return on the line, which is the last +
  // 1 of the limit of 83.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 2u + 80u + 1u) << line;
  // C2 and C3 are the lead bytes of Latin accented letters in UTF-8. Finding one would mean that
  // text reached the printer without being converted to its code page.
  EXPECT_EQ(paper.find_first_of("\xC2\xC3"), std::string::npos) << "UTF-8 on paper";
}

TEST_F(RecordTest, KeyedAlignmentWriteSaysItIsRecorded) {
  ASSERT_FALSE(IdentifyStopsAtPopup());
  // Keying alone already writes the block, so the status line must appear though no value was
  // adjusted.
  Press("F6");
  ASSERT_TRUE(Run(LowPortScreen));
  EXPECT_EQ(StatusText(), "Alignment Written To Radio.| Recorded In Service Record.") << GridDump();
}

// A block apart from its checksum, and the screen that reads it on opening.
struct ApartCase {
  const char* name;
  CodeplugBlock block;
  void (*screen)(MenuBarNumber);
  bool blankSerial;  // the serial number screen opens for a blank serial only
  const char* keys;  // the way out of the screen
};

void Bandwidth(MenuBarNumber bar) { BandwidthScreen(bar); }
void SerialNumber(MenuBarNumber bar) { SerialNumberScreen(bar); }

const ApartCase kApart[] = {
    // A blank serial must be programmed before the screen can be left.
    {"identity", CodeplugBlock::Identity, SerialNumber, true, "text:S9 F8 F2 F10"},
    {"low_port", CodeplugBlock::LowPort, LowPortScreen, false, "F10"},
    {"band_limits", CodeplugBlock::BandLimits, Bandwidth, false, "F10"},
    {"second_alignment", CodeplugBlock::SecondAlignment, BatteryThresholdScreen, false, "F10"},
};

// Puts one block out of step with its checksum, either before identification or between
// identification and the opening of its screen. Both tests expect a single mismatch row; the
// verdicts on the reads show who found it.
class RecordApartTest : public RecordTest, public ::testing::WithParamInterface<ApartCase> {
 protected:
  // The radio is replaced after the base set-up, because the case decides whether its serial
  // number is blank. The block's place is then taken from this radio's memory, so the order of the
  // last two lines matters.
  void SetUp() override {
    RecordTest::SetUp();
    UseRadio(std::make_shared<SimRadio>(RadioModel::Vx27, GetParam().blankSerial));
    CodeplugBlockPlace(Radio().Memory(), GetParam().block, address_, length_);
  }
  // Identification, its popup of blocks apart answered; the screen opened
  // and left; the visit ended.
  void IdentifyOpenTheScreenAndLeave(bool apartBeforeIdentification) {
    if (apartBeforeIdentification) PutApart();
    Press("F2");
    ASSERT_FALSE(RunUntilScriptEnds([] { IdentifyRadio(); })) << GridDump();
    // Identification has already passed the block as good, so only the read made by the screen can
    // find it apart.
    if (!apartBeforeIdentification) PutApart();
    Press(GetParam().keys);
    ASSERT_FALSE(Run(GetParam().screen)) << GridDump();
    RecordVisitEnd();
  }
  // The checksum verdicts of the first two reads of the block.
  std::vector<bool> Verdicts(const VisitRecord& r) const {
    // Reads without a verdict are passed over. For the identity that drops the bare 42-byte read,
    // so identification's checked read comes first there too. Stopping at two leaves out later
    // reads, such as those after the serial number was programmed.
    std::vector<bool> verdicts;
    for (const ReadRow& read : r.reads) {
      if (read.address == address_ && read.checksumOk.has_value() && verdicts.size() < 2) {
        verdicts.push_back(*read.checksumOk);
      }
    }
    return verdicts;
  }
  // A mismatch row keeps the data and the checksum byte apart, unlike a read row, where the
  // checksum is the last of the bytes.
  void ExpectTheOneMismatch(const VisitRecord& r) {
    ASSERT_EQ(r.mismatches.size(), 1u);
    EXPECT_EQ(r.mismatches[0].address, address_);
    EXPECT_EQ(r.mismatches[0].bytes, apart_);
    EXPECT_EQ(r.mismatches[0].checksum, apartChecksum_);
  }
  uint16_t address_ = 0;
  int length_ = 0;

 private:
  // The copy is taken right after the block was spoiled. The identity case goes on to program a
  // new serial number, so memory at the end of the test no longer shows what was found.
  void PutApart() {
    PutBlockApart(Radio().Memory(), GetParam().block);
    apart_ = Memory(address_, static_cast<size_t>(length_));
    apartChecksum_ = Radio().Peek(static_cast<uint16_t>(address_ + length_));
  }
  std::vector<uint8_t> apart_;
  uint8_t apartChecksum_ = 0;
};

TEST_P(RecordApartTest, FoundAtIdentificationIsRecordedOnceForTheVisit) {
  IdentifyOpenTheScreenAndLeave(true);
  const std::vector<VisitRecord> visits = Visits();
  ASSERT_EQ(visits.size(), 1u);
  ExpectTheOneMismatch(visits[0]);
  EXPECT_EQ(Verdicts(visits[0]), (std::vector<bool>{false, false})) << "identification's read, then the screen's";
}

TEST_P(RecordApartTest, FoundByTheScreenAloneIsRecorded) {
  IdentifyOpenTheScreenAndLeave(false);
  const std::vector<VisitRecord> visits = Visits();
  ASSERT_EQ(visits.size(), 1u);
  ExpectTheOneMismatch(visits[0]);
  EXPECT_EQ(Verdicts(visits[0]), (std::vector<bool>{true, false}));
}

INSTANTIATE_TEST_SUITE_P(Blocks, RecordApartTest, ::testing::ValuesIn(kApart),
                         [](const ::testing::TestParamInfo<ApartCase>& i) { return std::string(i.param.name); });

// The program stops dead (a crash, a pulled plug) once the first byte of the
// block went to the radio.
void StopAtFirstWrite(PacketDirection direction, std::span<const uint8_t> chars, BusStatus, int) {
  // Characters 3 and 4 together encode the command byte, and Y is the memory write; the size test
  // keeps both indexes in range. _exit runs no destructors and no exit handlers, so nothing can
  // still close the visit or add an outcome to the write.
  if (direction == PacketDirection::Request && chars.size() > 4 && DecodePair(chars[3], chars[4]) == 'Y') _exit(7);
}

TEST_F(RecordTest, InterruptedWriteIsToldAtTheNextIdentificationOfThatRadioOnly) {
  // In the fast style the child is forked and goes on from the state the parent has here. Its
  // changes to the simulated radio and to globals die with it; only the files it wrote, the record
  // and the archive, reach the checks below.
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        IdentifyStopsAtPopup();
        gPacketLayer.Observer = StopAtFirstWrite;
        Press("Up F8");
        Run(BandwidthScreen);
      },
      ::testing::ExitedWithCode(7), "");
  std::vector<VisitRecord> visits = Visits();
  ASSERT_EQ(visits.size(), 1u);
  ASSERT_EQ(visits[0].writes.size(), 1u);
  EXPECT_FALSE(visits[0].writes[0].result.has_value()) << "an intent without outcome";
  EXPECT_TRUE(visits[0].visit.ended.empty());
  const std::string archive = visits[0].writes[0].archive;
  ASSERT_FALSE(archive.empty());

  UseRadio(std::make_shared<SimRadio>(RadioModel::Vx29));
  EXPECT_FALSE(IdentifyStopsAtPopup()) << "another radio: nothing to tell\n" << GridDump();

  // A new object with the same factory contents counts as the same radio: it is known by what it
  // reports of itself. The Vx29 in between must not have used up the telling.
  UseRadio(std::make_shared<SimRadio>(RadioModel::Vx27));
  ASSERT_TRUE(IdentifyStopsAtPopup()) << GridDump();
  const std::string screen = GridDump();
  EXPECT_NE(screen.find("Write To Radio Was Interrupted:"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Block B667 On " + visits[0].writes[0].at), std::string::npos) << screen;
  EXPECT_NE(screen.find(archive.substr(archive.find_last_of('/') + 1)), std::string::npos) << screen;

  // Drops what the process remembers but not the file, so the silence that follows has to come
  // from the record itself.
  ResetServiceRecordState();
  EXPECT_FALSE(IdentifyStopsAtPopup()) << "told once\n" << GridDump();
}

TEST_F(RecordTest, SerialNumberWithQuotesNulAndEscapeIsStoredExactlyAndHarmsNothing) {
  // The length is given because the string has a NUL at index 3; without it the constructor would
  // stop after three characters.
  const std::string serial("Q\"'\0\x1B[2J;\\", 10);
  for (size_t i = 0; i < serial.size(); ++i) Radio().Poke(static_cast<uint16_t>(kIdentity + i), uint8_t(serial[i]));
  // The serial number lies inside the identity block, so its checksum must be worked out anew.
  // Otherwise identification would stop at the popup for a block apart.
  Radio().Poke(kIdentity + kIdentityLength, BlockChecksumAt(Radio().Memory(), kIdentity, kIdentityLength));
  ASSERT_FALSE(IdentifyStopsAtPopup()) << GridDump();
  Press("Up F8 F10");
  ASSERT_FALSE(Run(BandwidthScreen));
  RecordVisitEnd();

  const std::vector<VisitRecord> visits = Visits();
  ASSERT_EQ(visits.size(), 1u);
  EXPECT_EQ(visits[0].visit.serial, Bytes(serial));
  ASSERT_EQ(visits[0].writes.size(), 1u);
  EXPECT_EQ(visits[0].writes[0].result, std::optional<std::string>("verified"));
  // The archive's name carries only safe characters.
  EXPECT_EQ(visits[0].archives[0].file.find_first_of(std::string("\"'\\\x1B[;", 7)), std::string::npos);
  std::string why;
  auto store = OpenSqliteRecordForReading("VXTOOL.DB", why);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->Visits(Bytes(serial), "").size(), 1u);
  EXPECT_EQ(store->Visits(Bytes("Q"), "").size(), 0u) << "no prefix match at the NUL";
}

// A record that cannot be kept: one message with the reason, and the radio
// programmed all the same.
struct FaultCase {
  const char* name;
  void (*make)();
  const char* reason;  // part of the status line's second row
  bool leftAsItWas = false;  // the file is not ours: not a byte of it changes
};

// A second connection to the same file, standing in for another program. It stays open through the
// test and is closed in TearDown.
sqlite3* gOtherProgram = nullptr;

// The opened store is dropped at once. What remains is a record file with its tables, for the
// fault to be applied to.
void CreateRecord() {
  std::string why;
  ASSERT_TRUE(OpenSqliteRecord("VXTOOL.DB", why)) << why;
}

// The immutable flag stops writing even for root, which permission bits do not. Opening read-only
// is enough for the ioctl and still works while the flag is set, so the same function can clear
// it. A missing file is passed over because TearDown calls this for each case.
void SetImmutable(const char* path, bool on) {
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return;
  int flags = 0;
  if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  close(fd);
}

const FaultCase kFaults[] = {
    {"read_only",
     [] {
       CreateRecord();
       SetImmutable("VXTOOL.DB", true);
     },
     "readonly"},
    {"locked_by_another_program",
     [] {
       CreateRecord();
       sqlite3_open("VXTOOL.DB", &gOtherProgram);
       // The transaction is never committed, so its lock lasts until TearDown closes the
       // connection.
       sqlite3_exec(gOtherProgram, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
     },
     "locked"},
    {"corrupt", [] { ScratchDir::WriteFile("VXTOOL.DB", std::string(8192, 'x')); }, "not a database"},
    {"disk_full", [] { gServiceRecord.MaxPages = 1; }, "full"},
    {"trigger_that_drops_writes",
     [] {
       CreateRecord();
       sqlite3_open("VXTOOL.DB", &gOtherProgram);
       // RAISE(IGNORE) skips the row while the INSERT still reports success. No error code would
       // betray the lost write; the trigger has to be found by looking at the schema.
       sqlite3_exec(gOtherProgram, "CREATE TRIGGER t BEFORE INSERT ON block_write BEGIN SELECT RAISE(IGNORE); END",
                    nullptr, nullptr, nullptr);
     },
     "not our schema (a trigger)", true},
    {"link_to_another_file",
     [] {
       // Following the link would put a database into a file that belongs to something else. Its
       // content is part of the snapshot compared at the end.
       ScratchDir::WriteFile("other", "kept");
       symlink("other", "VXTOOL.DB");
     },
     "it is a link", true},
};

class RecordFaultTest : public RecordTest, public ::testing::WithParamInterface<FaultCase> {
 protected:
  // The flag is cleared before the base class cleans up, since an immutable file cannot be
  // deleted. Closing a null connection does nothing, so the cases that opened none pass through
  // here as well.
  void TearDown() override {
    SetImmutable("VXTOOL.DB", false);
    sqlite3_close(gOtherProgram);
    gOtherProgram = nullptr;
    ResetServiceRecordState();
    RecordTest::TearDown();
  }
};

TEST_P(RecordFaultTest, ToldOnceAndTheRadioIsProgrammedAllTheSame) {
  GetParam().make();
  // Each name goes in with its content, so a file that appears, vanishes or changes alters the
  // string. A new write-ahead log beside the database would be noticed too.
  const auto snapshot = [] {
    std::string all;
    for (const char* name : {"VXTOOL.DB", "VXTOOL.DB-wal", "other"}) {
      if (ScratchDir::Exists(name)) all += std::string(name) + "=" + ScratchDir::ReadFile(name) + "\n";
    }
    return all;
  };
  const std::string files = GetParam().leftAsItWas ? snapshot() : "";
  // Told in a box as the radio is identified: the menu's screen that opens
  // next would take a status line away before it is read.
  ASSERT_TRUE(IdentifyStopsAtPopup()) << GridDump();
  const std::string box = GridDump();
  EXPECT_NE(box.find("Service Record NOT Kept:"), std::string::npos) << box;
  EXPECT_NE(box.find(GetParam().reason), std::string::npos) << box;
  Press("F2");
  ASSERT_FALSE(IdentifyStopsAtPopup()) << "told once: " << GridDump();

  const std::vector<uint8_t> before = Memory(kBandBlock, kBandBlockLength + 1);
  Press("Up F8");
  ASSERT_TRUE(Run(BandwidthScreen));
  EXPECT_EQ(StatusText(), "Radio Programmed And Verified.| NOT In Service Record.") << "not told again";
  EXPECT_NE(Memory(kBandBlock, kBandBlockLength + 1), before);
  // Without a record the radio must still end up consistent: the byte at B693 is the checksum of
  // the 44 new bytes before it.
  EXPECT_EQ(Radio().Peek(kBandBlock + kBandBlockLength), BlockChecksumAt(Radio().Memory(), kBandBlock, 44));

  // A keyed alignment: its keying and its writes are not recorded either.
  const uint8_t value = Radio().Peek(kLowPortValue);
  Press("F6 Up");
  ASSERT_TRUE(Run(LowPortScreen));
  EXPECT_EQ(StatusText(), "Alignment Written To Radio.| NOT In Service Record.") << "not told again";
  Press("F6 F10");
  ASSERT_FALSE(Run(LowPortScreen));
  EXPECT_EQ(Radio().Peek(kLowPortValue), value + 1);
  EXPECT_TRUE(ChecksumHolds(kLowPortBlock, static_cast<int>(kLowPortLength) - 1));
  EXPECT_FALSE(Radio().Keyed());
  RecordVisitEnd();
  if (GetParam().leftAsItWas) {
    // Comparing inside EXPECT_TRUE keeps the bytes of both databases out of the failure output.
    EXPECT_TRUE(snapshot() == files) << "the file that is not ours is left as it was";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordFaultTest, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.name); });


// --- A crash once a write's intent is on disk, for every block ---

// The radio of the run that is to crash, and after how many memory writes
// sent: its memory is kept in a file as the crash leaves it.
SimRadio* gCrashingRadio = nullptr;
int gWritesBeforeCrash = 0;

// Counts only memory writes and stops at the one that brings the counter to zero: with 4, three
// pass and the fourth ends the process. Exit code 7 means the radio's memory was saved, 8 that
// saving failed, and the test's own 9 that the screen came back without a crash. Only 7 passes.
void CrashAfterWrites(PacketDirection direction, std::span<const uint8_t> chars, BusStatus, int) {
  if (direction != PacketDirection::Request || chars.size() <= 4 || DecodePair(chars[3], chars[4]) != 'Y') return;
  if (--gWritesBeforeCrash > 0) return;
  std::string why;
  _exit(SaveMemoryImage("crashed.img", gCrashingRadio->Memory(), why) ? 7 : 8);
}

struct CrashCase {
  const char* name;
  void (*screen)(MenuBarNumber);
  bool blankSerial;
  const char* keys;
  int writes;  // memory writes sent, the last one cut
  uint16_t block;
};

// The count sets how far the block write gets. For the band limits and the identity, 1 and 2 cut
// it among the data and 4 at the checksum.
const CrashCase kCrashes[] = {
    {"band_limits_first_chunk", BandwidthScreen, false, "Up F8", 1, kBandBlock},
    {"band_limits_second_chunk", BandwidthScreen, false, "Up F8", 2, kBandBlock},
    {"band_limits_checksum", BandwidthScreen, false, "Up F8", 4, kBandBlock},
    {"identity_first_chunk", SerialNumberScreen, true, "text:Z9 F8", 1, kIdentity},
    // The new serial number is in the radio: the write is its radio's all the same.
    {"identity_second_chunk", SerialNumberScreen, true, "text:Z9 F8", 2, kIdentity},
    {"identity_checksum", SerialNumberScreen, true, "text:Z9 F8", 4, kIdentity},
    {"low_port_value", LowPortScreen, false, "F6 Up", 2, kLowPortBlock},
    {"second_alignment_value", BatteryThresholdScreen, false, "Up", 1, 0xB6A0},
};

class CrashAfterIntentTest : public RecordTest, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(CrashAfterIntentTest, IsToldExactlyOnceAtTheNextIdentification) {
  const CrashCase& c = GetParam();
  GTEST_FLAG_SET(death_test_style, "fast");
  UseRadio(std::make_shared<SimRadio>(RadioModel::Vx27, c.blankSerial));
  EXPECT_EXIT(
      {
        IdentifyStopsAtPopup();
        gCrashingRadio = &Radio();
        gWritesBeforeCrash = c.writes;
        gPacketLayer.Observer = CrashAfterWrites;
        Press(c.keys);
        Run(c.screen);
        _exit(9);
      },
      ::testing::ExitedWithCode(7), "");
  std::vector<VisitRecord> visits = Visits();
  ASSERT_EQ(visits.size(), 1u);
  ASSERT_FALSE(visits[0].writes.empty());
  // Only the last write was cut. Earlier ones of the same visit may have finished and have their
  // outcome.
  EXPECT_FALSE(visits[0].writes.back().result.has_value()) << "an intent without outcome";

  // The radio as the crash left it, on the bench again.
  auto radio = std::make_shared<SimRadio>(RadioModel::Vx27, c.blankSerial);
  std::string why;
  // The child changed its own copy of the memory, so the half-written state comes back through the
  // image file. A factory-fresh radio would not show a block left apart.
  ASSERT_TRUE(LoadMemoryImage("crashed.img", radio->Memory(), why)) << why;
  UseRadio(radio);
  ResetServiceRecordState();
  std::string seen;
  int popups = 0;
  // Runs each time the keys run out: it keeps the screen, then answers with F2. After five answers
  // it gives no more keys, so a popup that keeps coming back ends the script instead of looping
  // for good.
  World().SetScriptRefill([this, &seen, &popups] {
    seen += GridDump();
    if (++popups < 6) Keys("F2");
  });
  gKeyboard.CurrentKey = KeyNone;
  RunUntilScriptEnds([] { IdentifyRadio(); });
  // The callback holds references to locals of this test, so it must not stay installed.
  World().SetScriptRefill(nullptr);
  // One grid each key wait, each popup answered at once: one sighting a telling.
  size_t told = 0;
  for (size_t at = seen.find("Write To Radio Was Interrupted:"); at != std::string::npos;
       at = seen.find("Write To Radio Was Interrupted:", at + 1)) {
    ++told;
  }
  EXPECT_EQ(told, 1u) << seen;
  // A block the crash left apart is told too, and the visit begins all the same.
  bool apart = false;
  // Whether the block ends up apart depends on where the write was cut. The second popup is
  // demanded only when the record itself holds a mismatch.
  for (const VisitRecord& v : Visits()) apart = apart || !v.mismatches.empty();
  if (apart) {
    EXPECT_NE(seen.find("Block(s) Not Matching Checksum:"), std::string::npos) << seen;
  }
  char when[32];
  std::snprintf(when, sizeof when, "Block %04X On ", c.block);
  EXPECT_NE(seen.find(when + visits[0].writes.back().at), std::string::npos) << seen;
  const std::string archive = visits[0].writes.back().archive;
  if (!archive.empty()) {
    EXPECT_NE(seen.find(archive.substr(archive.find_last_of('/') + 1)), std::string::npos) << seen;
  }
  visits = Visits();
  // The interrupted visit and the one just begun: being told of the interruption must not keep the
  // new visit from being recorded.
  ASSERT_EQ(visits.size(), 2u) << "the visit did not begin";

  ResetServiceRecordState();
  seen.clear();
  // The counter runs on from the first round, where it reached 6 at most, so the limit of 12
  // leaves at least five more answers.
  World().SetScriptRefill([this, &seen, &popups] {
    seen += GridDump();
    if (++popups < 12) Keys("F2");
  });
  gKeyboard.CurrentKey = KeyNone;
  RunUntilScriptEnds([] { IdentifyRadio(); });
  World().SetScriptRefill(nullptr);
  EXPECT_EQ(seen.find("Write To Radio Was Interrupted:"), std::string::npos) << "told again\n" << seen;
}

INSTANTIATE_TEST_SUITE_P(Blocks, CrashAfterIntentTest, ::testing::ValuesIn(kCrashes),
                         [](const ::testing::TestParamInfo<CrashCase>& i) { return std::string(i.param.name); });

}  // namespace
