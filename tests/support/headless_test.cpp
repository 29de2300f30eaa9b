/*
 * Turns scripted key names into timed input for a headless platform and reads the program's screen
 * back as text. SetUp installs the platform before it resets the program's state; Keys and Pause
 * then queue events for the code under test. The screen readers build on CharAt, which turns
 * 1-based positions into the grid's 0-based ones. TearDown closes the record, detaches the
 * platform and drops the scratch directory, in that order.
 */
#include "headless_test.h"

#include <algorithm>
#include <map>
#include <string>

#include "core/program_reporters.h"
#include "platform/platform.h"
#include "record/service_record.h"
#include "scratch_dir.h"

namespace {

// The flag chooses between PushExtended and PushChar, so Up (extended 72) stays distinct from the
// letter H, whose code is also 72.
struct KeyBytes {
  bool extended;
  uint8_t code;
};

using KeyTable = std::map<std::string, KeyBytes, std::less<>>;

KeyTable MakeKeyTable() {
  KeyTable m = {
      {"Up", {true, 72}},     {"Down", {true, 80}}, {"Left", {true, 75}}, {"Right", {true, 77}},
      {"PgUp", {true, 73}},   {"PgDn", {true, 81}}, {"Home", {true, 71}}, {"Ins", {true, 82}},
      {"Del", {true, 83}},    {"S-Tab", {true, 15}}, {"Tab", {false, 9}}, {"Esc", {false, 27}},
      {"Enter", {false, 13}}, {"BS", {false, 8}},   {"Space", {false, ' '}},
  };
  // F1 gets 59 and F10 68; S-F1 gets 84 and S-F10 93.
  for (int i = 1; i <= 10; ++i) {
    m["F" + std::to_string(i)] = {true, static_cast<uint8_t>(58 + i)};
    m["S-F" + std::to_string(i)] = {true, static_cast<uint8_t>(83 + i)};
  }
  // C-A is 1 and C-Z is 26, so C-M yields 13, the same code as Enter.
  for (char c = 'A'; c <= 'Z'; ++c) m[std::string("C-") + c] = {false, static_cast<uint8_t>(c - 'A' + 1)};
  return m;
}

// Built on the first call and shared afterwards. The table's std::less<> lets Keys look up a
// string_view without making a string.
const KeyTable& NamedKeys() {
  static const KeyTable keys = MakeKeyTable();
  return keys;
}

}  // namespace

void HeadlessTest::SetUp() {
  // A test that made a scratch directory of its own works on the real disk;
  // the others on files in memory. The record (SQLite) reaches the real disk
  // whatever the platform's files, so it always gets a scratch directory, kept
  // when a test sets up again within itself.
  if (!dir_) realDisk_ = ScratchDir::InUse();
  // Must follow the InUse question: the constructor raises the count InUse reads, so the other
  // order would always choose the real disk.
  if (!dir_) dir_ = std::make_unique<ScratchDir>();
  platform_ = std::make_unique<HeadlessPlatform>(realDisk_ ? HeadlessPlatform::Disk::Real
                                                           : HeadlessPlatform::Disk::Memory);
  SetPlatform(platform_.get());
  ResetProgramState();
  InstallProgramReporters();
}

void HeadlessTest::TearDown() {
  // The record is closed before its directory goes.
  ResetServiceRecordState();
  SetPlatform(nullptr);
  dir_.reset();
}

void HeadlessTest::Keys(std::string_view names) {
  auto push = [this](KeyBytes k) {
    // The gap goes before the key, so even the first key of a script arrives late enough to count.
    platform_->PushPause(kKeyGapMs);
    if (k.extended) {
      platform_->PushExtended(k.code);
    } else {
      platform_->PushChar(k.code);
    }
  };
  size_t pos = 0;
  while (pos < names.size()) {
    if (names[pos] == ' ') {
      ++pos;
      continue;
    }
    // For the last name find returns npos, which min cuts to the end of the string.
    const size_t end = std::min(names.find(' ', pos), names.size());
    const std::string_view name = names.substr(pos, end - pos);
    pos = end;
    if (name.starts_with("text:")) {
      // A blank has already ended the name, so a blank inside typed text must be given as Space.
      for (char c : name.substr(5)) push({false, static_cast<uint8_t>(c)});
    } else if (auto it = NamedKeys().find(name); it != NamedKeys().end()) {
      push(it->second);
    } else if (name.size() == 1) {
      push({false, static_cast<uint8_t>(name[0])});
    } else {
      // A non-fatal failure: the names after the unknown one are still queued.
      ADD_FAILURE() << "unknown key name \"" << name << "\"";
    }
  }
}

void HeadlessTest::Pause(int ms) { platform_->PushPause(ms); }

bool HeadlessTest::RunUntilScriptEnds(const std::function<void()>& fn) {
  // Only the end of the script is caught; any other exception goes on to the test.
  try {
    fn();
  } catch (const ScriptEnded&) {
    return true;
  }
  return false;
}

std::string HeadlessTest::ScreenText(int row, int col, int len) const {
  std::string s;
  for (int i = 0; i < len; ++i) s.push_back(static_cast<char>(CharAt(row, col + i)));
  return s;
}

std::string HeadlessTest::RowText(int row) const { return ScreenText(row, 1, VideoGrid::kCols); }

uint8_t HeadlessTest::CharAt(int row, int col) const { return platform_->Video().Get(row - 1, col - 1).ch; }

uint8_t HeadlessTest::AttrAt(int row, int col) const { return platform_->Video().Get(row - 1, col - 1).attr; }

std::string HeadlessTest::GridDump() const {
  std::string dump;
  for (int row = 1; row <= VideoGrid::kRows; ++row) {
    for (char c : RowText(row)) dump.push_back(c == '\0' ? ' ' : c);
    dump.push_back('\n');
  }
  return dump;
}
