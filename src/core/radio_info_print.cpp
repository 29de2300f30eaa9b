#include "core/radio_info_print.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "alignment/second_block_layout.h"
#include "alignment/threshold_text.h"
#include "base/hex_text.h"
#include "core/block_fields.h"
#include "base/software_version.h"
#include "help/printing.h"
#include "radioinfo/band_limits.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_blocks.h"
#include "radiolink/radio_memory_map.h"
#include "radiolink/radio_screen_visit.h"
#include "record/record_report.h"
#include "record/service_record.h"
#include "ui/menu_bars.h"

namespace {

constexpr uint16_t kPairSelectorAddress = 4;
constexpr size_t kLowPortChecksummed = kRadioLowPortBlockSize - 1;
constexpr size_t kLowPortValue = 0x1D, kLowPortLimit1 = 0x12, kLowPortLimit2 = 0x13;

// One block as read for the report; bytes hold the checksum byte last.
struct ReportBlock {
  const char* name;
  uint16_t address = 0;
  size_t length = 0;  // bytes the checksum covers
  std::vector<uint8_t> bytes;
  bool read = false;
};

void ReadWithChecksum(ReportBlock& b) {
  b.bytes.assign(b.length + 1, 0);
  b.read = ReadRadioBlock(b.bytes, static_cast<int16_t>(b.bytes.size()), b.address) == BusOk;
  if (b.read) RecordBlockRead(b.address, b.bytes, b.length);
}

bool ChecksumMatches(const ReportBlock& b) {
  return BlockMatchesChecksum(std::span<const uint8_t>(b.bytes).first(b.length), b.bytes.back());
}

std::string Format(const char* format, double a, double b) {
  char text[80];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

void Line(const std::string& text) {
  PrintText(text);
  PrintNewLines(1);
}

// Bytes as hexadecimal, sixteen a line, behind a label.
void HexLines(const std::string& label, const std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i < bytes.size(); i += 16) {
    std::string text = i == 0 ? label : std::string(label.size(), ' ');
    for (size_t k = i; k < std::min(bytes.size(), i + 16); ++k) {
      char hex[4];
      std::snprintf(hex, sizeof hex, " %02X", bytes[k]);
      text += hex;
    }
    Line(text);
  }
}

// The thresholds with their voltages and the signal strength setting, as
// their screens show them; a block too short for one leaves it out.
void PrintSecondBlock(const ReportBlock& b) {
  const auto has = [&b](int offset) { return static_cast<size_t>(offset) < b.length; };
  const auto at = [&b](int offset) { return ThresholdText(b.bytes[static_cast<size_t>(offset)]).str(); };
  for (const auto& [label, rx, tx] : {std::tuple{"Battery thresholds: NICAD", kNicadRxThreshold, kNicadTxThreshold},
                                      std::tuple{"                    ALKLI", kAlkalineRxThreshold, kAlkalineTxThreshold}}) {
    if (has(rx) && has(tx)) Line(std::string(label) + " RX " + at(rx) + "   TX " + at(tx));
  }
  if (has(kSignalStrengthSetting)) {
    Line("Signal strength setting: " + std::to_string(b.bytes[static_cast<size_t>(kSignalStrengthSetting)]));
  }
}

void PrintBlocks(std::vector<ReportBlock>& blocks, uint8_t selector) {
  const ReportBlock& identity = blocks[0];
  if (identity.read) {
    Line("Serial number:   " +
         EscapedSerial(RecordBytes(identity.bytes.begin(), identity.bytes.begin() + kRadioSerialNumberSize)));
    char text[80];
    std::snprintf(text, sizeof text, "Model code:      %02X%02X   Software: %s   Variant: %02X", identity.bytes[11],
                  identity.bytes[12], SoftwareVersionText(identity.bytes[13]).c_str(), identity.bytes[14]);
    Line(text);
  }
  const ReportBlock& band = blocks[2];
  if (band.read) {
    const BandLimitValues v =
        DecodeBandLimits(std::span<const uint8_t>(band.bytes).first(kRadioBandLimitBlockSize), selector);
    Line(Format("Tx bandwidth:    %.5f to %.5f MHz", v.TxLower, v.TxUpper));
    Line(Format("Rx bandwidth:    %.5f to %.5f MHz", v.RxLower, v.RxUpper));
  }
  const ReportBlock& lowPort = blocks[1];
  if (lowPort.read) {
    char text[80];
    std::snprintf(text, sizeof text, "Low-port modulation: %d (typed-entry minimum %d)", lowPort.bytes[kLowPortValue],
                  std::max(lowPort.bytes[kLowPortLimit1], lowPort.bytes[kLowPortLimit2]));
    Line(text);
  }
  if (blocks[3].read) PrintSecondBlock(blocks[3]);
  PrintSeparator();
  for (const ReportBlock& b : blocks) {
    std::string text = std::string(b.name) + " at " + Hex4(b.address) + ": ";
    text += !b.read ? "NOT READ" : ChecksumMatches(b) ? "checksum matches" : "CHECKSUM DOES NOT MATCH";
    Line(text);
  }
}

void PrintChanges() {
  PrintSeparator();
  Line("Changes of this visit:");
  VisitRecord visit;
  RecordStore* store = gServiceRecord.Store.get();
  if (gServiceRecord.Visit == 0 || !store || !store->LoadVisit(gServiceRecord.Visit, visit)) {
    Line("  (not in the service record)");
    return;
  }
  if (visit.writes.empty() && visit.alignments.empty()) Line("  none");
  for (const WriteRow& w : visit.writes) {
    Line("  " + w.at.substr(11) + " block " + Hex4(w.address) + ": " + WriteOutcome(w));
    for (const ChangedField& f : ChangedBlockFields(w.address, w.before, w.written)) {
      Line("    " + f.name + ": " + f.before + " -> " + f.after + (f.unit.empty() ? "" : " " + f.unit));
    }
    HexLines("    before", w.before);
    HexLines("    after ", w.written);
  }
  for (const AlignmentRow& a : visit.alignments) {
    std::istringstream lines(FormatAlignmentReport(a));
    for (std::string line; std::getline(lines, line);) Line(line);
  }
}

}  // namespace

// The radio read now and reported: identity, band limits, alignment values,
// whether each block matches its checksum, and what this visit changed.
void PrintRadioInformation(int callerBar) {
  std::vector<ReportBlock> blocks = {{"Identity", kRadioIdentityBlock, kRadioIdentityBlockSize, {}, false},
                                     {"Low-port alignment", kRadioLowPortBlock, kLowPortChecksummed, {}, false},
                                     {"Band limits", kRadioBandVariantByte, kRadioBandLimitBlockSize, {}, false},
                                     {"Battery and receive", 0, 0, {}, false}};
  uint8_t selector = 0;
  // The visit resets the radio however the reading ends.
  RadioScreenVisit visit(LinkOpening::RadioSpeedFirst);
  visit.Run([&] {
    for (size_t i = 0; i < 3; ++i) ReadWithChecksum(blocks[i]);
    (void)ReadRadioByte(selector, kPairSelectorAddress);
    int length = 0;
    if (blocks[0].read && ReadSecondBlockPlace(blocks[3].address, length)) {
      blocks[3].length = static_cast<size_t>(length);
      ReadWithChecksum(blocks[3]);
    }
  });

  if (StartPrinting()) {
    PrintPageHeader(gMenuState.ScreenPath.view(), "RADIO REPORT", true);
    PrintBlocks(blocks, selector);
    PrintChanges();
    PrintFormFeed();
  }
  EndPrinting(callerBar);
}
