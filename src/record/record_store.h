// The service record's storage, behind one small interface: what the tool
// writes (a visit per radio identified and what was done to it) and what
// the history and job-sheet reports read back. The program knows only this
// interface; SQLite on the bench's own disk implements it (a server shared
// by a shop's benches can implement it too). Every value is carried as it
// came: serial numbers and radio bytes as bytes, never as SQL text.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using RecordBytes = std::vector<uint8_t>;

struct VisitFacts {
  RecordBytes serial;     // the radio's ten serial number bytes, as read
  RecordBytes modelCode;  // identity bytes 11 and 12
  std::string modelNumber, modelDescription;
  int softwareVersion = -1;  // identity byte 13; -1 not read
  int variant = -1;          // identity byte 14; -1 not read
  std::string program, programVersion, host, login;
  std::string started;  // "YYYY-MM-DD HH:MM:SS", the bench's local time
};

struct VisitRow : VisitFacts {
  int64_t id = 0;
  // In the shop record: the id of the bench that made it and the visit's id there.
  std::string bench;
  int64_t benchVisit = 0;
  std::string ended;  // empty while the visit is open (or was cut short)
};

struct ReadRow {
  int64_t visit = 0;
  std::string at;
  uint16_t address = 0;
  RecordBytes bytes;
  std::optional<bool> checksumOk;  // empty when the checksum byte was not read
};

struct WriteRow {
  int64_t id = 0, visit = 0;  // in the shop record: the ids on the bench that made them
  std::string bench;          // that bench's id; "" in a bench's own file
  std::string at;
  uint16_t address = 0;
  RecordBytes before, written;  // both with the checksum byte when it is written too
  std::string archive;          // the file that holds the block as it was read
  // Empty until the outcome is recorded: an intent without outcome is a
  // write that was cut short.
  std::optional<std::string> result;
  std::string readBack, finished;
};

struct KeyingRow {
  int64_t id = 0, visit = 0;
  std::string on, off;      // off empty while keyed (or cut short)
  int64_t durationMs = -1;  // -1 until de-keyed
};

struct ArchiveRow {
  int64_t visit = 0;
  std::string at, file, sha256;
  uint16_t address = 0;
};

struct RestoreRow {
  int64_t visit = 0;
  std::string at, file, sha256, outcome;
  uint16_t address = 0;
};

struct MismatchRow {
  int64_t visit = 0;
  std::string at;
  uint16_t address = 0;
  RecordBytes bytes;
  uint8_t checksum = 0;  // the checksum byte the radio held
};

// One measurement of an automatic alignment: the value the radio held and
// what the test set measured (the average of the plan's readings).
struct AlignmentStepRow {
  int pass = 0;  // 1, 2, ...
  int value = 0;
  double measured = 0;
  double keyedS = 0;  // keyed time of this measurement
};

// An automatic alignment (or one line of a bench test) and its outcome. A
// bench test's line has a name that begins with kBenchTestRowPrefix, no
// values and no steps: what it measured is asLeftMeasured, its limits
// target - tolerance to target + tolerance.
inline constexpr std::string_view kBenchTestRowPrefix = "bench test ";
struct AlignmentRow {
  int64_t visit = 0;
  std::string at;          // when it began
  std::string name;        // "low-port modulation"
  std::string unit;        // of target, tolerance and measurements: "kHz"
  double target = 0, tolerance = 0;
  int asFoundValue = -1, asLeftValue = -1;  // -1 where not read
  std::optional<double> asFoundMeasured, asLeftMeasured;
  bool passed = false;
  std::string outcome;     // "within tolerance", or why it failed
  std::string instrument;  // the test set's *IDN? answer
  std::string calibrationDue;
  double keyedS = 0;
  std::vector<AlignmentStepRow> steps;
};

// Everything of one visit, in the order it happened.
struct VisitRecord {
  VisitRow visit;
  std::vector<ReadRow> reads;
  std::vector<WriteRow> writes;
  std::vector<KeyingRow> keyings;
  std::vector<ArchiveRow> archives;
  std::vector<RestoreRow> restores;
  std::vector<MismatchRow> mismatches;
  std::vector<AlignmentRow> alignments;
};

// Every operation answers false (or an empty result) on failure, with
// LastError() telling why in a few words ("database is locked", "disk is
// full"). Writes happen inside Begin .. Commit; nothing is kept of a
// transaction that was not committed.
class RecordStore {
 public:
  virtual ~RecordStore() = default;
  virtual const std::string& LastError() const = 0;

  virtual bool Begin() = 0;
  virtual bool Commit() = 0;
  virtual void Rollback() = 0;

  // The new row's id, or 0 on failure.
  virtual int64_t AddVisit(const VisitFacts& visit) = 0;
  virtual bool EndVisit(int64_t visit, const std::string& ended) = 0;
  virtual bool AddRead(const ReadRow& read) = 0;
  virtual int64_t AddWriteIntent(const WriteRow& intent) = 0;
  virtual bool SetWriteOutcome(int64_t write, const std::string& result, const std::string& readBack,
                               const std::string& finished) = 0;
  virtual int64_t AddKeyingOn(int64_t visit, const std::string& on) = 0;
  virtual bool SetKeyingOff(int64_t keying, const std::string& off, int64_t durationMs) = 0;
  virtual bool AddArchive(const ArchiveRow& archive) = 0;
  virtual bool AddRestore(const RestoreRow& restore) = 0;
  virtual bool AddMismatch(const MismatchRow& mismatch) = 0;
  // The alignment and every step of it.
  virtual bool AddAlignment(const AlignmentRow& alignment) = 0;

  // Writes of the radio with this serial number that have no outcome and
  // were not yet told at a later visit; MarkWritesTold records that they
  // have been told now.
  virtual std::vector<WriteRow> UntoldInterruptedWrites(const RecordBytes& serial) = 0;
  virtual bool MarkWritesTold(const std::vector<int64_t>& writes, int64_t visit) = 0;
  // The same for writes other benches began (the shop record told of them).
  virtual bool MarkOtherBenchesWritesTold(const std::vector<WriteRow>& writes, int64_t visit) = 0;

  // Visits, oldest first: all, or of one serial number (compared without
  // the blanks that pad it), started on or after since ("" for any). Each
  // is handed to each as it is read, until each answers false; each may
  // load the visit meanwhile. False when the record could not be read.
  // Nothing is held but the visit in hand, so a record of any size is
  // read in the same memory.
  virtual bool EachVisit(const std::optional<RecordBytes>& serial, const std::string& since,
                         const std::function<bool(const VisitRow&)>& each) = 0;
  // The visit with this id and everything done in it.
  virtual bool LoadVisit(int64_t visit, VisitRecord& record) = 0;

  // The visits as a list, for the few of one radio (and the tests).
  std::vector<VisitRow> Visits(const std::optional<RecordBytes>& serial, const std::string& since) {
    std::vector<VisitRow> rows;
    EachVisit(serial, since, [&rows](const VisitRow& v) {
      rows.push_back(v);
      return true;
    });
    return rows;
  }
};
