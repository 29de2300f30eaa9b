// vxlink history and vxlink report: the service record read back, as text,
// JSON or CSV.
#pragma once

#include <string>
#include <vector>

#include "record/record_report.h"

struct RecordCommandOptions {
  std::string recordPath;  // "" for DefaultRecordPath()
  ReportFormat format = ReportFormat::Text;
  std::string since;    // YYYY-MM-DD, or ""
  std::string until;    // YYYY-MM-DD, the last day, or ""
  std::string printer;  // a job sheet in text goes there (appended) instead of standard output
  bool local = false;   // the bench's own file even when a shop record is set
};

// The shop record's server in force here (VXTOOL_RECORD, else VXTOOL.INI in
// the current directory), "" for none; refused says why the file's was refused.
std::string ShopRecordServerHere(std::string& refused);

// VXTOOL.DB in the archive path of the configuration in the current
// directory (VX27.CFG, else those of the other builds), or in the current directory.
std::string DefaultRecordPath();

// vxlink history [SERIAL]: exit 0, 2 for a bad argument, 3 when the record
// cannot be read.
int RunHistory(const RecordCommandOptions& options, const std::vector<std::string>& args);
// vxlink report SERIAL [VISIT]: the last visit of that radio, or the one
// given; exit 0, 2 for a bad argument, 3 when the record cannot be read or
// holds no such visit.
int RunReport(const RecordCommandOptions& options, const std::vector<std::string>& args);
// vxlink sync: the bench's journal sent on to the shop record now, and what
// still waits; exit 0 when nothing waits, 2 for a bad argument or no shop
// record set, 3 when the record cannot be read or the server not reached.
int RunSync(const RecordCommandOptions& options, const std::vector<std::string>& args);
