// The service record as a technician or a shop's own systems read it: the
// history of visits and changes, and the job sheet of one visit, as text,
// JSON or CSV. Radio bytes are shown as hexadecimal and serial numbers with
// anything that is not a printable character escaped (\xNN), so that no
// control byte from a radio reaches a terminal or a printer.
#pragma once

#include <functional>
#include <string>

#include "record/record_store.h"

enum class ReportFormat { Text, Json, Csv };

// The serial number as text: printable characters as they are, a backslash
// as "\\", any other byte as "\xNN".
std::string EscapedSerial(const RecordBytes& serial);
// "\xNN" and "\\" escapes back to bytes (what a technician types for a
// serial number that holds such bytes).
RecordBytes UnescapedSerial(const std::string& text);
// Bytes as upper-case hexadecimal without separators.
std::string HexBytes(const RecordBytes& bytes);

// Where a report's text goes, a piece at a time.
using ReportOut = std::function<void(const std::string& text)>;

// The visits with their writes, restores, keyings, archives and blocks
// found apart from their checksums, written visit by visit as they are
// read: the opening at once, each visit as it is added, the closing at
// Finish ("No visits recorded." in text when none was added).
class HistoryWriter {
 public:
  HistoryWriter(ReportFormat format, ReportOut out);
  void Add(const VisitRecord& visit);
  void Finish();

 private:
  ReportFormat format_;
  ReportOut out_;
  bool any_ = false;
};
// The job sheet of one visit: its identity and everything done, reads too.
std::string FormatJobSheet(const VisitRecord& visit, ReportFormat format);
// An automatic alignment as a customer reads it on the job sheet: target
// and tolerance, the values and measurements found and left, the test set
// with its calibration due date, and every measurement; lines of text.
std::string FormatAlignmentReport(const AlignmentRow& alignment);
