/*
 * Looks up a radio's model in the definition file by two or three key bytes. A lookup opens the
 * file, checks its header, walks the model list to the first matching entry, follows that entry's
 * record numbers into the other sections, loads the test frequencies and closes the file again.
 * The handle, file size and section table live in gModelDefinitions, which the low-level readers
 * use directly, so the file has to be open before a record is read. Results gather in a local
 * Lookup and reach the shared state only when all reads have succeeded.
 */
#include "files/model_definitions.h"
#include "files/texts.h"

#include <algorithm>
#include <cstring>

#include "base/builds.h"
#include "files/data_file_location.h"
#include "files/model_definition_format.h"
#include "files/model_info.h"
#include "platform/file_system.h"
#include "platform/platform.h"

ModelDefinitionState gModelDefinitions;

void ResetModelDefinitionState() {
  // Has to come first: the fresh state holds handle -1, and the number of a file still open would
  // be lost.
  CloseModelDefinitionFile();
  gModelDefinitions = ModelDefinitionState{};
}

std::string ModelDefinitionFileName() { return gModel.ModelInfo.Name.str() + ".MDF"; }

namespace {

FileSystem& Files() { return ThePlatform().Files(); }

// Reads up to count bytes, going on after short reads; the count read (less
// at the end of the file), or -1 when the read failed.
long ReadUpTo(uint8_t* buffer, long count) {
  long done = 0;
  while (done < count) {
    const long n = Files().Read(gModelDefinitions.FileHandle, buffer + done, count - done);
    if (n < 0) return -1;
    if (n == 0) break;
    done += n;
  }
  return done;
}

// A seek counts as done only when the position reported is the one asked for.
bool SeekTo(long offset) { return Files().Seek(gModelDefinitions.FileHandle, offset) == offset; }

InsertDiskHook gInsertDisk = nullptr;

// Asks for the disk with the model definition file; true to try again.
// With no one to ask, the answer is to give up.
bool AskForModelDefinitionDisk() { return gInsertDisk != nullptr && gInsertDisk(); }

// A null keyC means the two-key form, in which the entry's third key is not compared.
bool KeysMatch(const ModelEntry& e, uint8_t keyA, uint8_t keyB, const uint8_t* keyC) {
  return e.KeyA == keyA && e.KeyB == keyB && (keyC == nullptr || e.KeyC == *keyC);
}

// Holding area for one lookup. The buffers start as zeros, so a record shorter than its buffer
// leaves zeros behind it.
struct Lookup {
  bool found = false;
  ModelEntry entry;
  uint8_t modelRecord[16] = {};
  uint8_t description[16] = {};
  uint8_t limits[kLimitsRecordSize] = {};
  uint8_t testFrequencies[kTestFrequencySets * 32] = {};
};

// Searches the list. False on a failure that makes the file unusable; an
// entry that cannot be read whole only ends the search.
bool SearchModelList(uint8_t keyA, uint8_t keyB, const uint8_t* keyC, Lookup& out) {
  const SectionDescriptor& list = gModelDefinitions.Sections[4];
  if (!SeekTo(static_cast<long>(list.Offset))) return false;
  for (unsigned i = 0; i < list.Count; ++i) {
    uint8_t raw[kModelEntrySize];
    const long n = ReadUpTo(raw, kModelEntrySize);
    if (n < 0) return false;
    // Fewer than 24 bytes left means the list ended before its stated count; that is an ordinary
    // "not found", unlike the read error above.
    if (n < kModelEntrySize) return true;
    const ModelEntry e = DecodeModelEntry(raw);
    if (!KeysMatch(e, keyA, keyB, keyC)) continue;
    // These reads move the file position away from the list. That does no harm because the search
    // ends here either way, so the first matching entry wins.
    if (!ReadSectionRecord(0, e.KeyA, out.modelRecord) || !ReadSectionRecord(1, e.DescriptionRecord, out.description) ||
        !ReadSectionRecord(2, e.LimitsRecord, out.limits)) {
      return false;
    }
    out.entry = e;
    out.found = true;
    return true;
  }
  return true;
}

bool LoadTestFrequencyTable(Lookup& out) {
  for (int k = 0; k < kTestFrequencyRecords; ++k) {
    // Eight records of 64 bytes fill the 512 bytes that are later used as 16 sets of 32; record 3
    // lands at byte 192. A record size below 64 would leave zeros at the end of each piece.
    if (!ReadSectionRecord(5, k, std::span<uint8_t>(out.testFrequencies + 64 * k, 64))) return false;
  }
  return true;
}

void TellProblem(TextId why) {
  gModelDefinitions.Problem1 = ModelDefinitionFileName() + std::string(Say(TextId::cannot_be_used));
  gModelDefinitions.Problem2 = Say(why);
}

ModelLookup LookupModelWith(uint8_t keyA, uint8_t keyB, const uint8_t* keyC) {
  if (!OpenModelDefinitionFile()) return ModelLookup::Unusable;
  Lookup result;
  // The test frequencies are loaded even when no entry matched, but not after the search has
  // failed.
  const bool usable = SearchModelList(keyA, keyB, keyC, result) && LoadTestFrequencyTable(result);
  CloseModelDefinitionFile();
  if (!usable) {
    TellProblem(TextId::mdf_records_unreadable);
    return ModelLookup::Unusable;
  }

  // Only a lookup that completed changes what the program knows.
  std::memcpy(gModel.ModelInfo.TestFrequencyTable.data(), result.testFrequencies, sizeof result.testFrequencies);
  // By now the test frequency table has been replaced, also for a model that was not found; the
  // Found fields still describe the last match.
  if (!result.found) return ModelLookup::NotFound;
  std::memcpy(gModel.ModelInfo.ModelRecord.data(), result.modelRecord, sizeof result.modelRecord);
  gModelDefinitions.FoundEntry = result.entry;
  // The buffer has room for 16 bytes, but only the first 14 make up the description.
  gModelDefinitions.FoundDescription = std::string_view(reinterpret_cast<const char*>(result.description), 14);
  std::memcpy(gModelDefinitions.FoundLimits.data(), result.limits, sizeof result.limits);
  return ModelLookup::Found;
}

}  // namespace

void SetInsertDiskHook(InsertDiskHook hook) { gInsertDisk = hook; }

bool OpenModelDefinitionFile() {
  CloseModelDefinitionFile();
  // Messages and the refusal flag of an earlier attempt are cleared first, so afterwards they
  // speak of this opening alone.
  gModelDefinitions.Problem1.clear();
  gModelDefinitions.Problem2.clear();
  gModelDefinitions.DiskRefused = false;
  const std::string name = ModelDefinitionFileName();
  for (;;) {
    // The location is worked out anew on each round, since the file may turn up somewhere else
    // once a disk has been inserted.
    gModelDefinitions.FileHandle = Files().Open(LocateDataFile(name), OpenMode::Read);
    if (gModelDefinitions.FileHandle >= 0) break;
    if (!AskForModelDefinitionDisk()) {
      gModelDefinitions.DiskRefused = true;
      return false;
    }
  }
  uint8_t raw[kHeaderSize];
  gModelDefinitions.FileSize = Files().Size(gModelDefinitions.FileHandle);
  if (gModelDefinitions.FileSize < 0 || ReadUpTo(raw, kHeaderSize) != kHeaderSize) {
    // Only a size of exactly 0 is reported as empty; an unknown size, a failed read and a file
    // shorter than the 48-byte header all get the other message.
    TellProblem(gModelDefinitions.FileSize == 0 ? TextId::mdf_empty : TextId::mdf_too_short);
    CloseModelDefinitionFile();
    return false;
  }
  gModelDefinitions.Sections = DecodeHeader(raw);
  if (!HeaderIsUsable(gModelDefinitions.Sections, gModelDefinitions.FileSize)) {
    TellProblem(TextId::mdf_not_mdf);
    CloseModelDefinitionFile();
    return false;
  }
  return true;
}

namespace {

// Whether the model definition file named knows the radio. It is read through
// the same state as this program's own file, which is put back whole afterwards.
bool FileKnowsModel(const std::string& fileName, uint8_t keyA, uint8_t keyB, const uint8_t* keyC) {
  // The whole state is copied, handle included, because opening and decoding the other file
  // overwrite it. Only the other file is closed below; a file that was open before stays open and
  // is current again once the copy is put back.
  const ModelDefinitionState saved = gModelDefinitions;
  gModelDefinitions.FileHandle = Files().Open(LocateDataFile(fileName), OpenMode::Read);
  Lookup result;
  uint8_t raw[kHeaderSize];
  if (gModelDefinitions.FileHandle >= 0) {
    gModelDefinitions.FileSize = Files().Size(gModelDefinitions.FileHandle);
    if (gModelDefinitions.FileSize >= kHeaderSize && ReadUpTo(raw, kHeaderSize) == kHeaderSize) {
      gModelDefinitions.Sections = DecodeHeader(raw);
      if (HeaderIsUsable(gModelDefinitions.Sections, gModelDefinitions.FileSize) &&
          !SearchModelList(keyA, keyB, keyC, result)) {
        result.found = false;
      }
    }
    CloseModelDefinitionFile();
  }
  gModelDefinitions = saved;
  return result.found;
}

}  // namespace

std::string ProgramServingModel(uint8_t keyA, uint8_t keyB, const uint8_t* keyC) {
  const std::string own = gModel.ModelInfo.Name.str();
  const auto builds = AllBuilds();
  const bool known = std::any_of(builds.begin(), builds.end(), [&own](const BuildRow& b) { return own == b.model; });
  // A program whose own name is not in the build table gets no answer, and no other file is tried.
  if (!known) return "";
  for (const BuildRow& b : builds) {
    // Builds are tried in table order and the first whose file has a matching entry is named, even
    // if a later one would match too.
    if (own != b.model && FileKnowsModel(BuildFileName(b, "MDF"), keyA, keyB, keyC)) return b.program;
  }
  return "";
}

void CloseModelDefinitionFile() {
  // Makes a second call harmless, so error paths and OpenModelDefinitionFile can close without
  // asking whether a file is open.
  if (gModelDefinitions.FileHandle < 0) return;
  Files().Close(gModelDefinitions.FileHandle);
  gModelDefinitions.FileHandle = -1;
}

bool ReadSectionRecord(int section, int record, std::span<uint8_t> destination) {
  if (gModelDefinitions.FileHandle < 0 || section < 0 || section >= kSectionCount || record < 0) return false;
  const SectionDescriptor& d = gModelDefinitions.Sections[section];
  // Checked before any read, since the number of bytes read comes from the file's header and not
  // from the destination.
  if (d.RecordSize > destination.size()) return false;
  const long at = RecordPosition(d, record, gModelDefinitions.FileSize);
  return at >= 0 && SeekTo(at) && ReadUpTo(destination.data(), d.RecordSize) == d.RecordSize;
}

ModelLookup LookupModel(uint8_t keyA, uint8_t keyB) { return LookupModelWith(keyA, keyB, nullptr); }

// The address of the parameter is enough, as it is used only while the call lasts.
ModelLookup LookupModel(uint8_t keyA, uint8_t keyB, uint8_t keyC) { return LookupModelWith(keyA, keyB, &keyC); }
