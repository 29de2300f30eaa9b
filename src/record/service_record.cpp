/*
 * Turns events at a radio into rows of a local record file and passes them on to a shop server
 * when one is set. Identification data is held until a visit row exists to own it; later reads and
 * checksum mismatches queue up and go to disk inside the next event's transaction. Events that
 * need a visit are dropped while the visit number is 0. A failed transaction closes the store, and
 * the next event opens it again, so callers carry on without handling errors. All of this works on
 * one global state without a lock, so calls must not overlap.
 */
#include "record/service_record.h"
#include "files/texts.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "base/build_constants.h"
#include "base/hex_text.h"
#include "files/block_archive.h"
#include "files/model_info.h"
#include "files/texts.h"
#include "platform/platform.h"
#include "record/record_reporter.h"
#include "record/server_record_store.h"
#include "record/sha256.h"
#include "record/sqlite_record_store.h"

ServiceRecordState gServiceRecord;

// Replacing the whole state closes the store and the forwarder through their owning pointers. It
// also drops the path override, the page limit, the commit observer and the memory of a failure
// already told, so these must be set after a reset, not before.
void ResetServiceRecordState() { gServiceRecord = ServiceRecordState{}; }

namespace {

constexpr char kRecordFileName[] = "VXTOOL.DB";
constexpr size_t kStatusWidth = 38;
// A status line holds one character less: the 38th scrolls the two lines.
constexpr size_t kStatusLineRoom = kStatusWidth - 1;
// Offsets into the identity block. The model code takes two bytes, 11 and 12, so the version
// follows at 13; the variant at 14 is the last byte used, and a block needs at least 15 bytes to
// be decoded.
constexpr size_t kIdentityModelCode = 11, kIdentityVersion = 13, kIdentityVariant = 14;
constexpr int kMaxInterruptedShown = 3;
// How long the end of a visit and an identification may wait for the shop
// record's server (to send what waits, to read the radio's last visit).
constexpr int kVisitEndForwardMs = 300, kIdentifyForwardMs = 200, kIdentifyReadMs = 300;

ServiceRecordState& R() { return gServiceRecord; }

std::string Now() {
  Platform& p = ThePlatform();
  const CalendarDate d = p.Today();
  const TimeOfDay t = p.Now();
  char text[32];
  // Zero padding keeps the fields at fixed places, as in "2024-03-07 09:05:02".
  // RecordRadioIdentified relies on this when it cuts the seconds off by length.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, t.hour, t.minute,
                t.second);
  return text;
}

std::string Trimmed(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return std::string(s);
}

std::string HostName() {
  // The zeroed buffer and the one byte held back keep the name terminated even if gethostname cuts
  // it short without a terminator.
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

std::string LoginName() {
  // A user without a passwd entry is recorded by number, so the visit still names a login.
  const passwd* pw = getpwuid(getuid());
  return pw && pw->pw_name ? pw->pw_name : std::to_string(getuid());
}

// Tells the first failure of this run with its reason; the record is
// closed and opened again at the next event, so that a lock that passes
// costs nothing more.
// A reason on the second status line.
LineText Cut(const std::string& why) {
  // The leading space counts towards the 37 characters, which leaves 36 for the reason itself.
  std::string reason = " " + why;
  if (reason.size() > kStatusLineRoom) reason.resize(kStatusLineRoom);
  return LineText(reason);
}

// Closing the store is also the signal BeginRecordVisit uses to see that its commit failed. It
// happens on each failure, whereas the telling happens once until the state is reset. While a
// visit is beginning, the message is held for RecordRadioIdentified to show.
void Fail(const std::string& why) {
  R().Store.reset();
  R().LastWriteRecorded = false;
  if (R().FailureTold) return;
  R().FailureTold = true;
  R().FailureReason = why;
  if (R().BeginningVisit) {
    R().NotKeptHeld = true;
    return;
  }
  RecordReport().RecordNotKept(why);
}

const ShopRecordSetting& Shop() {
  if (!R().ShopSettingRead) {
    // Set before the setting is read, so a refused setting is reported once and not at each event
    // that asks for it.
    R().ShopSettingRead = true;
    R().Shop = ShopRecordSettingInForce(ReadShopRecordSettingFile());
    if (!R().Shop.refused.empty()) {
      RecordReport().ShopRecordOffline(LineText(Say(TextId::shop_setting_refused)), Cut(R().Shop.refused));
    }
  }
  return R().Shop;
}

// Sends on what the journal holds, for at most waitMs; a server lost is told
// once, with what waits for it.
void Forward(int waitMs) {
  JournalForwarder* f = ShopRecordForwarder();
  if (!f) return;
  f->Pump(waitMs);
  if (!f->TakeNewOutage()) return;
  // A negative count is shown as 0 waiting events.
  const int64_t waiting = f->Waiting();
  RecordReport().ShopRecordOffline(LineText(Say(TextId::shop_offline)),
                                   LineText(" " + std::to_string(waiting < 0 ? 0 : waiting) +
                                            std::string(Say(TextId::shop_events_waiting))));
}

// Opens the record on first use, after a failure, or when the path has changed since the last
// opening. The pointer is borrowed from the state: a later Fail or a change of path ends its life,
// so fetch it anew for each event.
RecordStore* Store() {
  const std::string path = ServiceRecordPath();
  if (R().Store && R().StorePath == path) return R().Store.get();
  std::string why;
  SqliteRecordOptions options;
  options.maxPageCount = R().MaxPages;
  options.shopServerSet = !Shop().server.empty();
  R().Store = OpenSqliteRecord(path, why, options);
  R().StorePath = path;
  if (!R().Store) Fail(why);
  return R().Store.get();
}

// Runs body in one transaction together with the reads held back; false
// (told once) when it could not be committed.
template <typename Body>
bool Commit(Body body) {
  RecordStore* store = Store();
  if (!store) return false;
  // Each step runs only if those before it succeeded, and body runs after the held reads. A write
  // intent therefore cannot reach the disk without the reads that led up to it.
  bool ok = store->Begin();
  for (const ReadRow& read : R().PendingReads) ok = ok && store->AddRead(read);
  for (const MismatchRow& m : R().PendingMismatches) ok = ok && store->AddMismatch(m);
  ok = ok && body(*store) && store->Commit();
  if (!ok) {
    // The reason is copied before Rollback, which is itself a call on the store and might replace
    // it. The pending rows stay queued after a failure and go with the next commit of the same
    // visit.
    const std::string why = store->LastError();
    store->Rollback();
    Fail(why);
    return false;
  }
  R().PendingReads.clear();
  R().PendingMismatches.clear();
  if (R().CommitObserver) R().CommitObserver();
  // With a wait of 0 the server gets its chance after each commit without holding up the exchange
  // with the radio.
  Forward(0);
  return true;
}

// Text from elsewhere (another bench's name and files, through the shop
// record) as the screen may show it: printable ASCII, anything else '?'.
std::string ScreenSafe(std::string s) {
  for (char& c : s) {
    if (c < 0x20 || c > 0x7E) c = '?';
  }
  return s;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void TellInterruptedWrites(const std::vector<WriteRow>& writes) {
  int shown = 0;
  for (const WriteRow& w : writes) {
    // Counts before it compares: writes 1 to 3 are shown and the loop stops at the fourth.
    if (++shown > kMaxInterruptedShown) break;
    std::string when = std::string(Say(TextId::interrupted_block)) + Hex4(w.address) +
                       std::string(Say(TextId::interrupted_on)) + w.at;
    std::string archive = w.archive.empty() ? std::string(Say(TextId::no_archive_holds)) : ScreenSafe(BaseName(w.archive));
    if (archive.size() > kStatusWidth) archive.resize(kStatusWidth);
    RecordReport().WriteInterrupted(LineText(Say(TextId::write_interrupted)), LineText(when),
                                    LineText(w.archive.empty() ? "" : Say(TextId::former_bytes_in)),
                                    LineText(archive));
  }
}

// Visit and time are left out on purpose: the same block read again later carries a new time and
// would otherwise count as a new finding.
bool SameFinding(const MismatchRow& a, const MismatchRow& b) {
  return a.address == b.address && a.checksum == b.checksum && a.bytes == b.bytes;
}

// A block apart from its checksum, once in a visit however often it is read.
void NoteMismatch(uint16_t address, std::span<const uint8_t> block, uint8_t checksum) {
  if (R().Visit == 0) return;
  const MismatchRow m{R().Visit, Now(), address, RecordBytes(block.begin(), block.end()), checksum};
  for (const MismatchRow& noted : R().VisitMismatches) {
    if (SameFinding(noted, m)) return;
  }
  // Two lists, because they live for different spans: the visit's list remembers what was seen
  // until the visit ends, the pending one is emptied by each commit.
  R().VisitMismatches.push_back(m);
  R().PendingMismatches.push_back(m);
}

uint8_t ChecksumOfSpan(std::span<const uint8_t> bytes) {
  return ChecksumOf(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// The read of a block; bytes[checksummedLength], when read, is its checksum.
ReadRow ReadOf(int64_t visit, uint16_t address, std::span<const uint8_t> bytes, size_t checksummedLength) {
  ReadRow read{visit, Now(), address, RecordBytes(bytes.begin(), bytes.end()), std::nullopt};
  // Without a byte after the checksummed part the verdict stays empty, meaning not checked. With
  // checksummedLength 128, 129 bytes are checked against bytes[128] and 128 bytes are not checked.
  if (bytes.size() > checksummedLength) {
    read.checksumOk = ChecksumOfSpan(bytes.first(checksummedLength)) == bytes[checksummedLength];
  }
  return read;
}

// What a visit did, in a few words: "Writes 2, Keyings 1."
std::string VisitSummary(const VisitRecord& r) {
  size_t interrupted = 0;
  // A write without a result was cut short. It counts here and among the writes as well, so three
  // writes with one unfinished give 3 and 1.
  for (const WriteRow& w : r.writes) interrupted += !w.result;
  std::string s;
  const auto add = [&s](size_t n, TextId one, TextId more) {
    // Kinds that did not occur are left out; if none occurred, the summary says the radio was only
    // identified.
    if (n == 0) return;
    s += (s.empty() ? "" : ", ") + std::to_string(n) + " " + std::string(Say(n == 1 ? one : more));
  };
  add(r.writes.size(), TextId::visit_write, TextId::visit_writes);
  add(r.restores.size(), TextId::visit_restore, TextId::visit_restores);
  add(r.keyings.size(), TextId::visit_keying, TextId::visit_keyings);
  add(static_cast<size_t>(interrupted), TextId::visit_interrupted, TextId::visit_interrupteds);
  return s.empty() ? std::string(Say(TextId::visit_identified_only)) : s + ".";
}

// The radio's last visit on any bench but this one, and the writes other
// benches began and never finished (told here, and recorded as told), from
// the shop record when its server answers at once.
std::vector<WriteRow> ReadShopRecord(const RecordBytes& serial) {
  // Cleared before any early return, so the last visit of the radio before is not shown for this
  // one.
  R().LastVisitElsewhere.reset();
  JournalForwarder* f = ShopRecordForwarder();
  if (!f || R().Visit == 0) return {};
  // Sending first gives the server this bench's own events, and leaves the session idle for the
  // reads below if all goes well.
  Forward(kIdentifyForwardMs);
  PgSession* session = f->IdleSession();
  if (!session) return {};
  auto shop = ServerRecordOver(*session, kIdentifyReadMs);
  const std::vector<VisitRow> visits = shop->Visits(serial, "");
  for (auto v = visits.rbegin(); v != visits.rend(); ++v) {
    // Passes over just the visit now open, matched by bench and its local number. An earlier visit
    // on this same bench can still be the one chosen.
    if (v->bench == f->BenchId() && v->benchVisit == R().Visit) continue;
    VisitRecord record;
    if (shop->LoadVisit(v->id, record)) R().LastVisitElsewhere = std::move(record);
    break;
  }
  std::vector<WriteRow> others = shop->UntoldInterruptedWrites(serial);
  // This bench's own unfinished writes are dropped here, since BeginRecordVisit has already looked
  // for them in the local record.
  std::erase_if(others, [&](const WriteRow& w) { return w.bench == f->BenchId(); });
  if (others.empty()) return {};
  const int64_t visit = R().Visit;
  // The telling is noted in the local record, whose journal carries it to the server. The writes
  // are returned even if this commit fails.
  Commit([&](RecordStore& s) { return s.MarkOtherBenchesWritesTold(others, visit); });
  return others;
}

}  // namespace

JournalForwarder* ShopRecordForwarder() {
  const std::string& server = Shop().server;
  if (server.empty()) return nullptr;
  const std::string path = ServiceRecordPath();
  // A forwarder is tied to one file, so a changed record path needs a new one. A changed server is
  // dealt with by ShopRecordSettingChanged, which drops the forwarder.
  if (!R().Forwarder || R().ForwarderPath != path) {
    // The journal is the record's own file: it must exist (and be migrated) first.
    if (!Store()) return nullptr;
    R().Forwarder = std::make_unique<JournalForwarder>(path, server, R().ShopOptions);
    R().ForwarderPath = path;
  }
  return R().Forwarder.get();
}

void ShopRecordSettingChanged() {
  R().ShopSettingRead = false;
  R().Forwarder.reset();
}

// Nothing is reopened here; Store and ShopRecordForwarder compare paths at their next use and
// follow the change.
void SetServiceRecordPath(const std::string& path) { R().PathOverride = path; }

std::string ServiceRecordPath() {
  if (!R().PathOverride.empty()) return R().PathOverride;
  const std::string dir = ArchiveDirectory();
  return dir.empty() ? kRecordFileName : dir + "/" + kRecordFileName;
}

void RecordIdentityBlock(uint16_t address, std::span<const uint8_t> identity) {
  R().IdentityAddress = address;
  R().Identity.assign(identity.begin(), identity.end());
  R().IdentificationReads.clear();
  R().IdentificationMismatches.clear();
}

void RecordIdentificationRead(uint16_t address, std::span<const uint8_t> bytes, size_t checksummedLength) {
  const ReadRow read = ReadOf(0, address, bytes, checksummedLength);
  // An unchecked read has an empty verdict, which does not equal false, so only a checksum that
  // was read and differs gets in here. That also guarantees that bytes[checksummedLength] exists.
  if (read.checksumOk == false) {
    R().IdentificationMismatches.push_back(
        {0, read.at, address, RecordBytes(bytes.begin(), bytes.begin() + static_cast<long>(checksummedLength)),
         bytes[checksummedLength]});
  }
  R().IdentificationReads.push_back(read);
}

void RecordRadioIdentified() {
  // Failures between these two flags are held back by Fail, including those from ending the visit
  // before; the exchange below tells a held one and clears it in one step.
  R().BeginningVisit = true;
  const std::vector<WriteRow> interrupted = BeginRecordVisit();
  R().BeginningVisit = false;
  if (std::exchange(R().NotKeptHeld, false)) RecordReport().RecordNotKeptAsIdentified(R().FailureReason);
  if (R().LastVisitElsewhere) {
    const VisitRecord& last = *R().LastVisitElsewhere;
    // Sixteen characters keep the date, hour and minute: "2024-03-07 09:05:02" becomes "2024-03-07
    // 09:05".
    std::string when = ScreenSafe(last.visit.started.substr(0, 16)) + std::string(Say(TextId::shop_last_visit_on)) +
                       ScreenSafe(last.visit.host);
    if (when.size() > kStatusLineRoom) when.resize(kStatusLineRoom);
    RecordReport().LastVisit(LineText(when), LineText(VisitSummary(last)));
  }
  TellInterruptedWrites(interrupted);
}

std::vector<WriteRow> BeginRecordVisit() {
  // The earlier visit must be closed first: the commit below overwrites the visit number, and its
  // open keying and held reads would otherwise land on the wrong radio.
  RecordVisitEnd();
  const std::vector<uint8_t>& id = R().Identity;
  VisitFacts v;
  // A shorter identity block still gets a visit, but with serial, model code, version and variant
  // left at their defaults.
  if (id.size() > kIdentityVariant) {
    v.serial.assign(id.begin(), id.begin() + 10);
    v.modelCode.assign(id.begin() + kIdentityModelCode, id.begin() + kIdentityModelCode + 2);
    v.softwareVersion = id[kIdentityVersion];
    v.variant = id[kIdentityVariant];
  }
  v.modelNumber = Trimmed(gModel.ModelNumberText.view());
  v.modelDescription = Trimmed(gModel.ModelDescription.view());
  v.program = kBuildConstants.programName;
  v.programVersion = kBuildConstants.versionCode;
  v.host = Shop().bench.empty() ? HostName() : Shop().bench;
  v.login = LoginName();
  v.started = Now();
  std::vector<WriteRow> interrupted;
  const std::string identityAt = v.started;
  // The visit, its identification reads and the marking of old writes as told stand or fall
  // together. Held rows carry visit 0 until they receive the new number here, which AddVisit must
  // supply first.
  Commit([&](RecordStore& s) {
    R().Visit = s.AddVisit(v);
    if (R().Visit == 0) return false;
    if (!id.empty() && !s.AddRead({R().Visit, identityAt, R().IdentityAddress, id, std::nullopt})) return false;
    for (ReadRow& read : R().IdentificationReads) {
      read.visit = R().Visit;
      if (!s.AddRead(read)) return false;
    }
    for (MismatchRow& m : R().IdentificationMismatches) {
      m.visit = R().Visit;
      if (!s.AddMismatch(m)) return false;
    }
    interrupted = s.UntoldInterruptedWrites(v.serial);
    std::vector<int64_t> ids;
    for (const WriteRow& w : interrupted) ids.push_back(w.id);
    return s.MarkWritesTold(ids, R().Visit);
  });
  // Moved after the commit, when the rows carry the visit number, so that a block found apart at
  // identification is not recorded again when the visit rereads it.
  R().VisitMismatches = std::move(R().IdentificationMismatches);
  R().IdentificationReads.clear();
  R().IdentificationMismatches.clear();
  // Fail has closed the store if the commit failed. The number set inside the transaction then
  // belongs to a row that was rolled back, so it must not be used for later events.
  if (R().Store == nullptr) R().Visit = 0;
  for (WriteRow& w : ReadShopRecord(v.serial)) interrupted.push_back(std::move(w));
  return interrupted;
}

void RecordVisitEnd() {
  if (R().Visit == 0) return;
  // The keying is closed while the visit number still stands, since RecordKeying writes nothing
  // once it is 0.
  if (R().Keyed) RecordKeying(false);
  const int64_t visit = R().Visit;
  Commit([&](RecordStore& s) { return s.EndVisit(visit, Now()); });
  Forward(kVisitEndForwardMs);
  R().Visit = 0;
  // Reads still queued after a failed commit belong to the visit just ended and must not be
  // carried into the next.
  R().PendingReads.clear();
  R().PendingMismatches.clear();
  R().VisitMismatches.clear();
}

void RecordBlockRead(uint16_t address, std::span<const uint8_t> bytes, size_t checksummedLength) {
  if (R().Visit == 0) return;
  // Held in memory until the next commit, so reading many blocks does not cost a transaction for
  // each.
  R().PendingReads.push_back(ReadOf(R().Visit, address, bytes, checksummedLength));
  if (R().PendingReads.back().checksumOk == false) {
    NoteMismatch(address, bytes.first(checksummedLength), bytes[checksummedLength]);
  }
}

namespace {

// A file named in the record by its whole path: a name relative to the
// directory of one run would mean nothing to a later one.
std::string WholePath(const std::string& path) {
  std::error_code ec;
  // Makes the path absolute and folds steps such as "a/../b" to "b" by text alone, without
  // resolving links. If the directory cannot be determined, the path is kept as given.
  const std::filesystem::path whole = std::filesystem::absolute(path, ec);
  return ec ? path : whole.lexically_normal().string();
}

}  // namespace

void RecordArchiveWritten(const std::string& path, const BlockArchive& archive) {
  // Remembered even without a visit, because RecordedWrite later takes the archive name and the
  // radio's own checksum byte from here.
  R().LastArchive = WholePath(path);
  R().LastArchiveAddress = archive.address;
  R().LastArchiveBlock = archive.block;
  R().LastArchiveChecksum = archive.checksum;
  if (R().Visit == 0 || path.empty()) return;
  // Noted before the commit below, so the mismatch is stored in the same transaction as the
  // archive row.
  if (ChecksumOf(archive.block) != archive.checksum) NoteMismatch(archive.address, archive.block, archive.checksum);
  // The hash is taken over the archive encoded again in memory, not over the file on disk.
  const ArchiveRow row{R().Visit, Now(), WholePath(path), Sha256Hex(EncodeBlockArchive(archive)), archive.address};
  Commit([&](RecordStore& s) { return s.AddArchive(row); });
}

void RecordRestore(const std::string& path, const BlockArchive& archive, const std::string& outcome) {
  if (R().Visit == 0) return;
  const RestoreRow row{R().Visit, Now(), WholePath(path), Sha256Hex(EncodeBlockArchive(archive)), outcome, archive.address};
  Commit([&](RecordStore& s) { return s.AddRestore(row); });
}

bool RecordAlignment(AlignmentRow alignment) {
  if (R().Visit == 0) return false;
  alignment.visit = R().Visit;
  // A time the caller has already set is kept; only an empty one is filled in.
  if (alignment.at.empty()) alignment.at = Now();
  return Commit([&](RecordStore& s) { return s.AddAlignment(alignment); });
}

std::string RecordTimeNow() { return Now(); }

void RecordKeying(bool on) {
  if (on == R().Keyed) return;
  // The flag follows the transmitter even without a visit, so repeated calls are still recognised.
  R().Keyed = on;
  const uint64_t now = ThePlatform().MonotonicMs();
  if (R().Visit == 0) return;
  if (on) {
    R().KeyedAtMs = now;
    const std::string at = Now();
    const int64_t visit = R().Visit;
    Commit([&](RecordStore& s) {
      R().Keying = s.AddKeyingOn(visit, at);
      return R().Keying != 0;
    });
    return;
  }
  // No row was opened for this keying, for instance because it began without a visit, so there is
  // nothing to close.
  if (R().Keying == 0) return;
  const int64_t keying = R().Keying;
  // Taken from the monotonic clock, so setting the bench's time does not distort it: on at 5000
  // and off at 8200 gives 3200 ms.
  const auto duration = static_cast<int64_t>(now - R().KeyedAtMs);
  Commit([&](RecordStore& s) { return s.SetKeyingOff(keying, Now(), duration); });
  R().Keying = 0;
}

OpenRecord RecordLeftOpen() {
  if (R().Visit == 0) return {};
  return {ServiceRecordPath(), R().Visit, R().Keyed ? R().Keying : 0, R().KeyedAtMs, R().LastArchive};
}

// Restores the state without opening the file; the next event does that through the path override.
// The keying time comes from another process, so the duration is right only if both count
// MonotonicMs from the same start.
void ResumeRecord(const OpenRecord& open) {
  R().PathOverride = open.path;
  R().Visit = open.visit;
  R().Keying = open.keying;
  R().Keyed = open.keying != 0;
  R().KeyedAtMs = open.keyedAtMs;
  R().LastArchive = open.archive;
}

RecordedWrite::RecordedWrite(uint16_t address, std::span<const uint8_t> before, std::span<const uint8_t> written)
    : written_(written.begin(), written.end()) {
  R().LastWriteRecorded = false;
  if (R().Visit == 0) return;
  WriteRow w;
  w.visit = R().Visit;
  w.at = Now();
  w.address = address;
  w.before.assign(before.begin(), before.end());
  // The radio's own checksum byte, as archived, rather than the one its block
  // should have: they differ for a block found apart from its checksum.
  if (!w.before.empty() && address == R().LastArchiveAddress &&
      std::equal(w.before.begin(), w.before.end() - 1, R().LastArchiveBlock.begin(), R().LastArchiveBlock.end())) {
    // The last byte of before is the checksum and the rest is compared with the archived block.
    // With before 10 20 30, an archived block 10 20 and checksum 31, the row keeps 10 20 31.
    w.before.back() = R().LastArchiveChecksum;
  }
  w.written = written_;
  w.archive = R().LastArchive;
  // The intent is committed inside the constructor, so the object must be made before the first
  // byte is sent. A cut in power after that leaves a row without an outcome, which the next
  // identification finds.
  Commit([&](RecordStore& s) {
    id_ = s.AddWriteIntent(w);
    return id_ != 0;
  });
}

void RecordedWrite::ReadBack(std::span<const uint8_t> bytes) {
  // Lengths are compared too, so a read back that is short counts as "differs".
  readBack_ = std::equal(bytes.begin(), bytes.end(), written_.begin(), written_.end()) ? "equal" : "differs";
}

void RecordedWrite::Finish(const char* result) {
  if (id_ == 0) return;
  const int64_t id = id_;
  // Cleared before the commit, so the outcome is attempted once: after Verified, the destructor's
  // "failed" finds 0 and does nothing.
  id_ = 0;
  R().LastWriteRecorded = Commit([&](RecordStore& s) { return s.SetWriteOutcome(id, result, readBack_, Now()); });
}

RecordedWrite::~RecordedWrite() { Finish("failed"); }

// Speaks for the latest RecordedWrite: its constructor clears the flag, a committed outcome sets
// it, and any later failure of the record clears it again.
std::string_view RecordedNote() {
  return Say(R().LastWriteRecorded ? TextId::recorded_note : TextId::not_recorded_note);
}
