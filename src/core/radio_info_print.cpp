/*
 * Prints the radio report in two stages. First a radio visit reads up to four blocks into memory
 * and notes each good read in the service record. Then, with the reading over, the blocks are
 * decoded and printed, followed by the writes and alignments the record holds for the current
 * visit. A block that could not be read leaves out its values but still gets a state line, so a
 * partial reading still gives a report.
 */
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
#include "core/report_words.h"
#include "files/texts.h"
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

// The byte at this address tells DecodeBandLimits how to interpret the band block.
constexpr uint16_t kPairSelectorAddress = 4;
// The block size includes the checksum byte, while ReportBlock.length leaves it out, hence the one
// less.
constexpr size_t kLowPortChecksummed = kRadioLowPortBlockSize - 1;
// Offsets into the low-port block: the value in use and the two limits whose larger one is printed
// as the minimum.
constexpr size_t kLowPortValue = 0x1D, kLowPortLimit1 = 0x12, kLowPortLimit2 = 0x13;

// One block as read for the report; bytes hold the checksum byte last.
struct ReportBlock {
  TextId name;
  uint16_t address = 0;
  size_t length = 0;  // bytes the checksum covers
  std::vector<uint8_t> bytes;
  // Stays false for a block that was never attempted, which is then printed as not read.
  bool read = false;
};

// Asks for one byte more than length, so that the checksum comes along: a length of 16 reads 17
// bytes. Only a successful read is passed to the service record; after a failure, bytes must not
// be used, which is why the printing code tests read first.
void ReadWithChecksum(ReportBlock& b) {
  b.bytes.assign(b.length + 1, 0);
  b.read = ReadRadioBlock(b.bytes, static_cast<int16_t>(b.bytes.size()), b.address) == BusOk;
  if (b.read) RecordBlockRead(b.address, b.bytes, b.length);
}

// Needs a block that was read: bytes is empty before that, and back() on an empty vector is
// undefined.
bool ChecksumMatches(const ReportBlock& b) {
  return BlockMatchesChecksum(std::span<const uint8_t>(b.bytes).first(b.length), b.bytes.back());
}

// The labels of the identity, band and second-block lines end where their
// values begin.
constexpr size_t kValueColumn = 17, kThresholdColumn = 20;

std::string Trimmed(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

std::string Number(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Hex2(uint8_t value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

std::string Range(TextId label, double lower, double upper) {
  return PrintLabel(label, kValueColumn) +
         SayWith(TextId::print_range_mhz, {{"lower", Number("%.5f", lower)}, {"upper", Number("%.5f", upper)}});
}

void Line(const std::string& text) {
  PrintText(text);
  PrintNewLines(1);
}

// A line longer than the paper goes on under its own indent, broken at a
// blank, so that a translation longer than the English is not cut short.
void WrappedLine(const std::string& text) {
  constexpr size_t kPaperColumns = 80;
  // For blank or empty text find_first_not_of gives npos, which min brings down to the text's
  // size. A line indented by 2 continues at an indent of 6.
  const std::string indent(std::min(text.find_first_not_of(' '), text.size()) + 4, ' ');
  std::string rest = text;
  while (rest.size() > kPaperColumns) {
    // The search starts at index 80, so a blank just past the last column still allows a full line
    // of 80 characters.
    const size_t cut = rest.rfind(' ', kPaperColumns);
    // Without a blank beyond the indent, a cut would not shorten rest and the loop would never
    // end, so such a line is printed overlong. Otherwise each pass removes at least one character:
    // 100 characters with an indent of 4, cut at 80, leave 4 + 19 = 23.
    if (cut == std::string::npos || cut < indent.size()) break;
    Line(rest.substr(0, cut));
    rest = indent + rest.substr(cut + 1);
  }
  Line(rest);
}

// Bytes as hexadecimal, sixteen a line, behind a label.
void HexLines(const std::string& label, const std::vector<uint8_t>& bytes) {
  // 40 bytes give lines of 16, 16 and 8, the later ones indented by the label's width. No bytes
  // print nothing, not even the label.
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
  // Compares with length, not bytes.size(), so that the checksum byte is never taken for a
  // setting.
  const auto has = [&b](int offset) { return static_cast<size_t>(offset) < b.length; };
  const auto at = [&b](int offset) { return ThresholdText(b.bytes[static_cast<size_t>(offset)]).str(); };
  const std::string heading = PrintLabel(TextId::print_battery_thresholds, kThresholdColumn);
  // The two batteries' names, as their screen labels them, end in one column.
  const size_t nameWidth = std::max(Trimmed(Say(TextId::field_nicad)).size(), Trimmed(Say(TextId::field_alkaline)).size());
  const auto name = [nameWidth](TextId battery) {
    std::string text = Trimmed(Say(battery));
    text.resize(nameWidth, ' ');
    return text;
  };
  // The second battery gets blanks as wide as the heading, which keeps both rows in the same
  // columns. A row needs both its receive and its transmit threshold inside the block.
  for (const auto& [label, battery, rx, tx] :
       {std::tuple{heading, TextId::field_nicad, kNicadRxThreshold, kNicadTxThreshold},
        std::tuple{std::string(heading.size(), ' '), TextId::field_alkaline, kAlkalineRxThreshold, kAlkalineTxThreshold}}) {
    if (has(rx) && has(tx)) {
      Line(label + name(battery) + std::string(Say(TextId::field_rx)) + at(rx) + "  " +
           std::string(Say(TextId::field_tx)) + at(tx));
    }
  }
  if (has(kSignalStrengthSetting)) {
    Line(std::string(Say(TextId::print_signal_strength)) + " " +
         std::to_string(b.bytes[static_cast<size_t>(kSignalStrengthSetting)]));
  }
}

void PrintBlocks(std::vector<ReportBlock>& blocks, uint8_t selector) {
  // The blocks are found by position, so the order here must match the list in
  // PrintRadioInformation: identity, low port, band, second block.
  const ReportBlock& identity = blocks[0];
  if (identity.read) {
    // The identity block begins with the serial number; bytes 11 and 12 are the model code, 13 the
    // software version and 14 the variant.
    Line(PrintLabel(TextId::print_serial_number, kValueColumn) +
         EscapedSerial(RecordBytes(identity.bytes.begin(), identity.bytes.begin() + kRadioSerialNumberSize)));
    Line(PrintLabel(TextId::print_model_code, kValueColumn) + Hex2(identity.bytes[11]) + Hex2(identity.bytes[12]) + "   " +
         std::string(Say(TextId::print_software)) + " " + SoftwareVersionText(identity.bytes[13]) + "   " +
         std::string(Say(TextId::print_variant)) + " " + Hex2(identity.bytes[14]));
  }
  const ReportBlock& band = blocks[2];
  if (band.read) {
    const BandLimitValues v =
        DecodeBandLimits(std::span<const uint8_t>(band.bytes).first(kRadioBandLimitBlockSize), selector);
    Line(Range(TextId::print_tx_bandwidth, v.TxLower, v.TxUpper));
    Line(Range(TextId::print_rx_bandwidth, v.RxLower, v.RxUpper));
  }
  const ReportBlock& lowPort = blocks[1];
  if (lowPort.read) {
    // Both limits apply, so the higher one counts: limits of 40 and 55 print a minimum of 55.
    const int minimum = std::max(lowPort.bytes[kLowPortLimit1], lowPort.bytes[kLowPortLimit2]);
    Line(SayWith(TextId::print_low_port, {{"value", std::to_string(lowPort.bytes[kLowPortValue])},
                                          {"minimum", std::to_string(minimum)}}));
  }
  if (blocks[3].read) PrintSecondBlock(blocks[3]);
  PrintSeparator();
  for (const ReportBlock& b : blocks) {
    // The read test has to come first, because ChecksumMatches may not be called on a block
    // without bytes.
    const TextId state = !b.read            ? TextId::print_not_read
                         : ChecksumMatches(b) ? TextId::print_checksum_matches
                                              : TextId::print_checksum_differs;
    Line(SayWith(TextId::print_block_state,
                 {{"block", std::string(Say(b.name))}, {"address", Hex4(b.address)}, {"state", std::string(Say(state))}}));
  }
}

void PrintChanges() {
  PrintSeparator();
  Line(std::string(Say(TextId::print_changes)));
  VisitRecord visit;
  RecordStore* store = gServiceRecord.Store.get();
  // The order of the tests matters: the store pointer is checked before LoadVisit is called
  // through it. A visit number of 0, no store or a failed load all end in the same "not in record"
  // line.
  if (gServiceRecord.Visit == 0 || !store || !store->LoadVisit(gServiceRecord.Visit, visit)) {
    Line(std::string(Say(TextId::print_not_in_record)));
    return;
  }
  if (visit.writes.empty() && visit.alignments.empty()) Line(std::string(Say(TextId::print_no_changes)));
  // The two hex labels end in one column.
  const size_t width = std::max(Say(TextId::print_before).size(), Say(TextId::print_after).size());
  const auto hexLabel = [width](TextId label) {
    std::string text(Say(label));
    text.resize(width, ' ');
    return "    " + text;
  };
  for (const WriteRow& w : visit.writes) {
    // Dropping the first 11 characters of the timestamp leaves the time. substr throws on a
    // shorter string, so w.at must be at least 11 long.
    Line(SayWith(TextId::print_write,
                 {{"time", w.at.substr(11)}, {"address", Hex4(w.address)}, {"outcome", WriteOutcome(w)}}));
    // Fields with a known meaning come first; the hex lines after them show the whole block even
    // when no field is recognised.
    for (const ChangedField& f : ChangedBlockFields(w.address, w.before, w.written)) {
      Line("    " + SayWith(TextId::sheet_field_change, {{"name", std::string(Say(f.label))},
                                                     {"before", f.before},
                                                     {"after", f.after},
                                                     {"unit", f.unit.empty() ? "" : " " + f.unit}}));
    }
    HexLines(hexLabel(TextId::print_before), w.before);
    HexLines(hexLabel(TextId::print_after), w.written);
  }
  for (const AlignmentRow& a : visit.alignments) {
    // The report arrives as one text with line breaks, so it is split here and each line wrapped
    // on its own.
    std::istringstream lines(FormatAlignmentReport(a, ReportWords));
    for (std::string line; std::getline(lines, line);) WrappedLine(line);
  }
}

}  // namespace

// The radio read now and reported: identity, band limits, alignment values,
// whether each block matches its checksum, and what this visit changed.
void PrintRadioInformation(MenuBarNumber callerBar) {
  std::vector<ReportBlock> blocks = {
      {TextId::print_identity_block, kRadioIdentityBlock, kRadioIdentityBlockSize, {}, false},
      {TextId::print_low_port_block, kRadioLowPortBlock, kLowPortChecksummed, {}, false},
      {TextId::print_band_block, kRadioBandVariantByte, kRadioBandLimitBlockSize, {}, false},
      {TextId::print_second_block, 0, 0, {}, false}};
  uint8_t selector = 0;
  // The visit resets the radio however the reading ends.
  RadioScreenVisit visit(LinkOpening::RadioSpeedFirst);
  // All radio traffic happens inside this call; the printing below works from blocks and selector
  // alone.
  visit.Run([&] {
    for (size_t i = 0; i < 3; ++i) ReadWithChecksum(blocks[i]);
    (void)ReadRadioByte(selector, kPairSelectorAddress);
    int length = 0;
    // The place of the second block is not fixed but looked up, and only once the identity block
    // has been read. Without it the entry keeps address 0 and length 0 and is reported as not
    // read.
    if (blocks[0].read && ReadSecondBlockPlace(blocks[3].address, length)) {
      blocks[3].length = static_cast<size_t>(length);
      ReadWithChecksum(blocks[3]);
    }
  });

  if (StartPrinting()) {
    PrintPageHeader(gMenuState.ScreenPath.view(), Say(TextId::print_radio_report), true);
    PrintBlocks(blocks, selector);
    PrintChanges();
    PrintFormFeed();
  }
  // Called even when StartPrinting refused, since this is where the caller's bar is handed back.
  EndPrinting(callerBar);
}
