// The service record as a technician or a shop's own systems read it: the
// history of visits and changes, and the job sheet of one visit, as text,
// JSON or CSV. Radio bytes are shown as hexadecimal and serial numbers with
// anything that is not a printable character escaped (\xNN), so that no
// control byte from a radio reaches a terminal or a printer.
// The text is in the configured language and in PC codes, as the printer
// takes it (pc_letters::PcToUtf8 makes it a terminal's); JSON and CSV are
// for other programs and stay in English ASCII whatever the language.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/texts.h"
#include "record/record_store.h"

enum class ReportFormat { Text, Json, Csv };

// The serial number as text: printable characters as they are, a backslash
// as "\\", any other byte as "\xNN".
std::string EscapedSerial(const RecordBytes& serial);
// "\xNN" and "\\" escapes back to bytes (what a technician types for a
// serial number that holds such bytes); nothing when the text holds a
// backslash that begins neither ("\xZZ", a lone "\").
std::optional<RecordBytes> UnescapedSerial(const std::string& text);
// Bytes as upper-case hexadecimal without separators.
std::string HexBytes(const RecordBytes& bytes);

// Where a report's text goes, a piece at a time.
using ReportOut = std::function<void(const std::string& text)>;

// One field a write changed, by the name its screen gives it: name as
// other programs read it (JSON, CSV), label its text in the tables (none:
// the text shows name too).
struct ChangedField {
  std::string name, unit, before, after;
  TextId label = TextId::none;
};
// The fields a write changed, from the layer that knows the blocks; empty
// for a block it does not know (the write then shows as its bytes).
using BlockFieldDecoder =
    std::function<std::vector<ChangedField>(uint16_t address, const RecordBytes& before, const RecordBytes& after)>;

// The words of what the record keeps in English (what an alignment aligned
// or measured, its unit, how it ended) in the configured language as PC
// codes, from the layer that knows them; english itself where it has none.
// Empty: as recorded.
using RecordWords = std::function<std::string(const std::string& english)>;

// A write's outcome in one true phrase: "verified, read back equal",
// "acknowledged by the radio, not read back", "FAILED", "INTERRUPTED, no
// outcome recorded"; in the language of number language (PC codes).
std::string WriteOutcome(const WriteRow& write, int language = LanguageInUse());
// Whether a visit did anything to the radio or found anything: a write,
// keying, archive, restore, block apart from its checksum or alignment.
bool VisitDidSomething(const VisitRecord& visit);

// The visits with their writes, restores, keyings, archives and blocks
// found apart from their checksums, written visit by visit as they are
// read: the opening at once, each visit as it is added, the closing at
// Finish ("No visits recorded." in text when none was added).
// As job sheets (jobSheets), each visit also lists its blocks read whose
// checksum was checked. Writes show the fields they changed by name where
// decoder knows the block; the text says the record's English in words.
class HistoryWriter {
 public:
  HistoryWriter(ReportFormat format, ReportOut out, BlockFieldDecoder decoder = {}, bool jobSheets = false,
                RecordWords words = {});
  void Add(const VisitRecord& visit);
  void Finish();

 private:
  ReportFormat format_;
  ReportOut out_;
  BlockFieldDecoder decoder_;
  bool jobSheets_;
  RecordWords words_;
  bool any_ = false;
};
// The job sheet of one visit: its identity and everything done, with the
// blocks read whose checksum was checked.
std::string FormatJobSheet(const VisitRecord& visit, ReportFormat format, const BlockFieldDecoder& decoder = {},
                           const RecordWords& words = {});
// An automatic alignment as a customer reads it on the job sheet: target
// and tolerance, the values and measurements found and left, the test set
// with its calibration due date, and every measurement; lines of text in
// the configured language, PC codes.
std::string FormatAlignmentReport(const AlignmentRow& alignment, const RecordWords& words = {});
