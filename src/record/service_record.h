// The program's side of the service record: one call at each point where
// something happens to a radio. Each call is made between radio exchanges,
// never inside one; block reads are held back and committed with the next
// thing that must be on disk at once (a write's intent, a keying, the end of
// the visit). A record that cannot be opened or written is told once on the
// status line with its reason; the tool goes on as if there were none.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "record/journal_forwarder.h"
#include "record/record_store.h"
#include "record/shop_record_setting.h"

struct BlockArchive;

struct ServiceRecordState {
  std::unique_ptr<RecordStore> Store;
  std::string StorePath;     // where Store was opened
  std::string PathOverride;  // when not empty, the record's file instead of ServiceRecordPath()
  int MaxPages = 0;          // when not 0, the record may not grow beyond it (a full disk, for the tests)
  bool FailureTold = false;
  std::string FailureReason;  // why, whole, once told
  bool BeginningVisit = false;  // a first failure now is told once the radio is identified
  bool NotKeptHeld = false;
  int64_t Visit = 0;  // the radio's visit, 0 when none is open
  std::vector<uint8_t> Identity;  // the identity block as identification read it
  uint16_t IdentityAddress = 0;   // and where it read it
  // The blocks identification read with their checksums, for the visit that
  // follows (their visit is 0 until then).
  std::vector<ReadRow> IdentificationReads;
  std::vector<MismatchRow> IdentificationMismatches;
  // The blocks found apart in this visit: each is recorded once.
  std::vector<MismatchRow> VisitMismatches;
  std::vector<ReadRow> PendingReads;
  std::vector<MismatchRow> PendingMismatches;
  int64_t Keying = 0;  // the open keying row
  uint64_t KeyedAtMs = 0;
  bool Keyed = false;
  bool LastWriteRecorded = false;
  // The last archive written: its file, and the block and checksum it holds.
  std::string LastArchive;
  uint16_t LastArchiveAddress = 0;
  std::vector<uint8_t> LastArchiveBlock;
  uint8_t LastArchiveChecksum = 0;
  // Called after each commit (the benchmark counts where they fall).
  void (*CommitObserver)() = nullptr;
  // The shop record: the setting in force (read at the first event), the
  // forwarder of the file's journal to its server (none without one), and
  // the radio's last visit elsewhere that identification found.
  bool ShopSettingRead = false;
  ShopRecordSetting Shop;
  ForwarderOptions ShopOptions;
  std::unique_ptr<JournalForwarder> Forwarder;
  std::string ForwarderPath;
  std::optional<VisitRecord> LastVisitElsewhere;
};
extern ServiceRecordState gServiceRecord;
// Closes the record and forgets the visit.
void ResetServiceRecordState();

// The record's file: VXTOOL.DB in the archive directory (or PathOverride).
std::string ServiceRecordPath();
// Keeps the record in path instead (a tool's own choice); "" goes back to ServiceRecordPath's own.
void SetServiceRecordPath(const std::string& path);
// The forwarder to the shop record's server, or nullptr when none is set.
JournalForwarder* ShopRecordForwarder();
// The shop record's setting was changed (PC CONFIG): it is read again at the next event.
void ShopRecordSettingChanged();

// The identity block identification read at address, for the visit that follows; the
// start of an identification (what an earlier one held back is dropped).
void RecordIdentityBlock(uint16_t address, std::span<const uint8_t> identity);
// A block identification read whole, laid out as for RecordBlockRead; held
// for the visit that follows, and one apart from its checksum is recorded
// as such there.
void RecordIdentificationRead(uint16_t address, std::span<const uint8_t> bytes, size_t checksummedLength);
// A radio was identified: ends the visit before, begins this radio's, and
// tells (a popup) any write to this radio that an earlier visit began and
// never finished.
void RecordRadioIdentified();
// The same without a screen: the writes cut short are returned, not told.
std::vector<WriteRow> BeginRecordVisit();
// The technician left the radio (the menu it was identified for).
void RecordVisitEnd();

// A block read whole; bytes[checksummedLength], when present, is its
// checksum byte, and a block apart from it is recorded as such.
void RecordBlockRead(uint16_t address, std::span<const uint8_t> bytes, size_t checksummedLength);
// An archive file written with a block as read (and its checksum as the
// radio held it: one apart from its block is recorded as such).
void RecordArchiveWritten(const std::string& path, const BlockArchive& archive);
// A restore of an archive file, with its outcome in words.
void RecordRestore(const std::string& path, const BlockArchive& archive, const std::string& outcome);
// The transmitter keyed on or off (repeated keying while on is one keying).
void RecordKeying(bool on);
// An automatic alignment and its steps (visit and time filled in here);
// false when the record does not hold it.
bool RecordAlignment(AlignmentRow alignment);
// The bench's local time now, as the record writes it.
std::string RecordTimeNow();

// What of the record the program has open: the file, the visit, the
// keying not yet closed and the last archive written. Kept with the
// guardian, which carries it on once the program is gone (ResumeRecord):
// the keying it closes and the settling it writes go to the same visit.
struct OpenRecord {
  std::string path;
  int64_t visit = 0;
  int64_t keying = 0;
  uint64_t keyedAtMs = 0;
  std::string archive;
};
OpenRecord RecordLeftOpen();
void ResumeRecord(const OpenRecord& open);

// One write to the radio: the intent (address, what the radio holds, what
// is written) is committed when this is made, before the first byte goes
// out; the outcome at Verified(), or "failed" when it goes out of scope
// without.
class RecordedWrite {
 public:
  RecordedWrite(uint16_t address, std::span<const uint8_t> before, std::span<const uint8_t> written);
  ~RecordedWrite();
  RecordedWrite(const RecordedWrite&) = delete;
  RecordedWrite& operator=(const RecordedWrite&) = delete;
  // What was read back after the write.
  void ReadBack(std::span<const uint8_t> bytes);
  // The write went through (and, when read back, the radio holds it): the
  // outcome is committed now.
  void Verified() { Finish("verified"); }

 private:
  void Finish(const char* result);
  int64_t id_ = 0;
  std::vector<uint8_t> written_;
  std::string readBack_ = "not read back";
};

// The second status line after a programming or alignment write: whether
// the record holds it.
std::string_view RecordedNote();
