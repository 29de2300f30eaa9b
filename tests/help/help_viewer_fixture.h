// Help files laid out byte for byte, a file system that watches how the
// viewer reads them (and fails on demand), and a fixture that puts a calling
// screen on the headless platform for help to take over and give back.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/model_info.h"
#include "headless_test.h"
#include "help/help_file.h"
#include "help/help_viewer.h"
#include "platform/memory_file_system.h"
#include "screen/text_screen.h"
#include "ui/menu_bars.h"
#include "ui/status_prompt.h"

struct HelpTopicImage {
  long number = 0;
  std::vector<std::string> lines;  // "." (not first) is a page break
  int lineCount = -1;              // -1: the lines shown, plus one
};

// IndexEnd, one record per topic and the closing one, then the texts, lines
// ended by CR LF.
inline std::string HelpFileImage(const std::vector<HelpTopicImage>& topics) {
  const long indexEnd = kHelpIndexStart + kHelpIndexRecordSize * static_cast<long>(topics.size() + 1);
  std::string index = EncodeHelpIndexEnd(indexEnd);
  std::string text;
  for (const HelpTopicImage& t : topics) {
    int shown = 0;
    for (size_t i = 0; i < t.lines.size(); ++i) shown += (i > 0 && t.lines[i] == ".") ? 0 : 1;
    const int count = t.lineCount >= 0 ? t.lineCount : shown + 1;
    index += EncodeHelpIndexRecord({t.number, indexEnd + static_cast<long>(text.size()), count});
    for (const std::string& l : t.lines) text += l + "\r\n";
  }
  index += EncodeHelpIndexRecord({99999, indexEnd + static_cast<long>(text.size()), 0});
  return index + text;
}

// Numbered lines "Line 1" ... "Line n".
inline std::vector<std::string> NumberedLines(int first, int last) {
  std::vector<std::string> lines;
  for (int i = first; i <= last; ++i) lines.push_back("Line " + std::to_string(i));
  return lines;
}

// Files in memory; counts reads that start past a file's end, and fails
// opens (calls failOpensFrom to failOpensUntil, exclusive) or reads (from the
// call failReadsFrom on), counting calls from 0.
class WatchedFiles : public MemoryFileSystem {
 public:
  void PutText(const std::string& path, const std::string& bytes) {
    Put(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  }
  int Open(const std::string& path, OpenMode mode) override {
    const int call = opens++;
    if (failOpensFrom >= 0 && call >= failOpensFrom && call < failOpensUntil) {
      lastError_ = DosError::kFileNotFound;
      return -1;
    }
    const int h = MemoryFileSystem::Open(path, mode);
    if (h >= 0) {
      position_[h] = 0;
      ++openNow;
    }
    return h;
  }
  long Seek(int handle, long offset) override {
    const long at = MemoryFileSystem::Seek(handle, offset);
    if (at >= 0) position_[handle] = at;
    return at;
  }
  long Read(int handle, void* buffer, long count) override {
    if (failReadsFrom >= 0 && reads++ >= failReadsFrom) return -1;
    if (position_[handle] > Size(handle)) ++readsPastEnd;
    const long n = MemoryFileSystem::Read(handle, buffer, count);
    if (n > 0) position_[handle] += n;
    return n;
  }
  bool Close(int handle) override {
    const bool closed = MemoryFileSystem::Close(handle);
    if (closed) --openNow;
    return closed;
  }

  int failOpensFrom = -1, failOpensUntil = 1 << 30, failReadsFrom = -1;
  int opens = 0, reads = 0, readsPastEnd = 0;
  int openNow = 0;  // handles open at the moment

 private:
  std::map<int, long> position_;
};

class HelpViewerTest : public HeadlessTest {
 protected:
  static constexpr MenuBarNumber kCallerBar{11};

  void SetUp() override {
    HeadlessTest::SetUp();
    auto files = std::make_unique<WatchedFiles>();
    files_ = files.get();
    World().SetFiles(std::move(files));
    gModel.ModelInfo.Name = "VX27";
  }

  // The help file of the next runs.
  void PutHelpFile(const std::vector<HelpTopicImage>& topics) { PutHelpBytes(HelpFileImage(topics)); }
  void PutHelpBytes(const std::string& bytes) {
    helpFile_ = bytes;
    files_->PutText("VX27.HLP", bytes);
  }

  // Starts again on a fresh platform with the help file (if any).
  void Fresh() {
    TearDown();
    SetUp();
    if (helpFile_) files_->PutText("VX27.HLP", *helpFile_);
  }
  // Fresh, the calling screen, then help on topic with the keys typed; true
  // when help is still waiting for a key at the end of them.
  bool RunHelp(HelpTopicNumber topic, std::string_view keys) {
    Fresh();
    DrawCallingScreen();
    Keys(keys);
    return Help(topic);
  }

  // A screen in the state help finds it: frame, path, bar, a prompt and text
  // in its work area in an attribute of its own.
  void DrawCallingScreen(MenuBarNumber bar = kCallerBar) {
    DrawScreenFrame();
    PathText saved;
    EnterScreen(saved, ":CALLER", bar);
    SetColors(14, 1);
    MoveCursor(3, 2);
    WriteText("Calling screen, row 2");
    MoveCursor(70, 15);
    WriteText("bottom");
    SetColorsNormal();
    ShowPrompt(PromptNumber{6});
    ShowStatus(Blink::No, ClearAfter::No, kNoStatus);
  }

  std::vector<Cell> Cells() const {
    std::vector<Cell> cells;
    for (int row = 0; row < VideoGrid::kRows; ++row) {
      for (int col = 0; col < VideoGrid::kCols; ++col) cells.push_back(ThePlatform().Video().Get(row, col));
    }
    return cells;
  }

  // The cells that differ between two screens, "row,col: ch/attr -> ch/attr", at most ten.
  static std::string CellChanges(const std::vector<Cell>& before, const std::vector<Cell>& after) {
    std::string out;
    int shown = 0;
    for (size_t i = 0; i < before.size() && i < after.size() && shown < 10; ++i) {
      if (before[i] == after[i]) continue;
      ++shown;
      out += std::to_string(i / VideoGrid::kCols + 1) + "," + std::to_string(i % VideoGrid::kCols + 1) + ": " +
             std::to_string(before[i].ch) + "/" + std::to_string(before[i].attr) + " -> " + std::to_string(after[i].ch) +
             "/" + std::to_string(after[i].attr) + "\n";
    }
    return out;
  }

  // The screen with the status line's cells blanked.
  static std::vector<Cell> WithoutStatusLine(std::vector<Cell> cells) {
    for (int row = 4; row <= 5; ++row) {
      for (int col = 42; col <= 79; ++col) cells[static_cast<size_t>((row - 1) * VideoGrid::kCols + col - 1)] = Cell{};
    }
    return cells;
  }

  // Runs help on topic; true when it is still waiting for a key at the end of the script.
  bool Help(HelpTopicNumber topic, MenuBarNumber bar = kCallerBar) {
    return RunUntilScriptEnds([&] { HelpScreen(topic, bar); });
  }

  static std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
  }
  // Row 1..15 of the work area, without trailing blanks.
  std::string WorkRow(int row) const { return Trimmed(ScreenText(6 + row, 2, 78)); }
  std::string PageIndicator() const { return ScreenText(4, 2, 13); }
  std::string StatusLine() const { return Trimmed(ScreenText(4, 42, 38)); }
  std::string PromptLine() const { return Trimmed(ScreenText(2, 42, 38)); }
  bool WorkAreaBlank() const {
    for (int row = 1; row <= 15; ++row) {
      if (!WorkRow(row).empty()) return false;
    }
    return true;
  }

  WatchedFiles* files_ = nullptr;
  std::optional<std::string> helpFile_;
};
