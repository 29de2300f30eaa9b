#include "files/data_file_location.h"
#include "files/model_info.h"
#include "files/texts.h"
#include "help/help_viewer.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "screen/text_screen.h"
#include "ui/popups.h"
#include "ui/status_prompt.h"

HelpViewerState gHelpViewer;

void ResetHelpViewerState() { gHelpViewer = HelpViewerState{}; }

namespace {

constexpr char kEnglishHelpEnd[] = ".HLP";

bool HelpFileExists(const Text<13>& name) {
  FileSystem& files = ThePlatform().Files();
  const int handle = files.Open(LocateDataFile(name.str()), OpenMode::Read);
  if (handle < 0) return false;
  files.Close(handle);
  return true;
}

}  // namespace

Text<13> HelpFileName() {
  Text<13> english(gModel.ModelInfo.Name.view());
  english.Append(kEnglishHelpEnd);
  Text<13> own(gModel.ModelInfo.Name.view());
  own.Append(Say(TextId::help_file_end));
  if (own.view() == english.view() || HelpFileExists(own)) return own;
  if (!gHelpViewer.EnglishFallbackTold) gHelpViewer.EnglishFallbackPending = true;
  return english;
}

namespace {

constexpr StatusNumber kNoHelpStatus{24};
constexpr PromptNumber kPagerPrompt{33};
constexpr char kCarriageReturn = '\r', kLineFeed = '\n', kPageBreakMark = '.';
// Readings of the topic's text besides a byte.
constexpr int kTopicEnd = -1, kFileFailed = -2;
// The keys of the page end, by their character alone: the second character of
// an extended key, or a plain character of the same code.
constexpr uint8_t kPageUpChar = 'I', kPageDownChar = 'Q', kHomeChar = 'G', kF1Char = ';', kShiftF1Char = 'T',
                  kF2Char = '<', kF5Char = '?', kF9Char = 'C', kF10Char = 'D', kEscChar = 27;

FileSystem& Files() { return ThePlatform().Files(); }

void CloseHelpFile() {
  HelpViewerState& v = gHelpViewer;
  if (v.Handle < 0) return;
  // Nothing was written, so a failing close loses nothing.
  Files().Close(v.Handle);
  v.Handle = -1;
}

// The text buffer empty, the file read next from offset.
void StartTextAt(long offset) {
  HelpTextBuffer& b = gHelpViewer.Text;
  b.Length = 0;
  b.Next = 0;
  b.FilePosition = offset;
}

// Reopens the help file at offset, dropping the text read so far; false when
// the file cannot be opened or positioned again.
bool RereadFrom(long offset) {
  HelpViewerState& v = gHelpViewer;
  CloseHelpFile();
  v.Handle = Files().Open(LocateDataFile(HelpFileName().str()), OpenMode::Read);
  if (v.Handle < 0) return false;
  if (Files().Seek(v.Handle, offset) != offset) return false;
  StartTextAt(offset);
  return true;
}

// The next byte of the topic's text without taking it; kTopicEnd at the
// topic's end offset (or where the file ends first), kFileFailed when the file
// cannot be read. Reads never reach past the topic's end.
int PeekByte() {
  HelpViewerState& v = gHelpViewer;
  HelpTextBuffer& b = v.Text;
  if (b.Next < b.Length) return static_cast<uint8_t>(b.Bytes[static_cast<size_t>(b.Next)]);
  const long left = v.Topic.EndOffset - b.FilePosition;
  if (left <= 0) return kTopicEnd;
  const long want = left < HelpTextBuffer::kCapacity ? left : HelpTextBuffer::kCapacity;
  const long got = Files().Read(v.Handle, b.Bytes.data(), want);
  if (got < 0) return kFileFailed;
  if (got == 0) return kTopicEnd;
  b.Length = static_cast<int>(got);
  b.Next = 0;
  return static_cast<uint8_t>(b.Bytes[0]);
}

int TakeByte() {
  const int c = PeekByte();
  if (c >= 0) {
    ++gHelpViewer.Text.Next;
    ++gHelpViewer.Text.FilePosition;
  }
  return c;
}

enum class PageBreak { None, Skipped, Failed };

// After a line end: when the next line is a page break, takes it up to and
// including its carriage return. Line feeds before it are ignored.
PageBreak SkipPageBreak() {
  int c = PeekByte();
  while (c == kLineFeed) {
    TakeByte();
    c = PeekByte();
  }
  if (c == kFileFailed) return PageBreak::Failed;
  if (c != kPageBreakMark) return PageBreak::None;
  do {
    c = TakeByte();
  } while (c >= 0 && c != kCarriageReturn);
  return c == kFileFailed ? PageBreak::Failed : PageBreak::Skipped;
}

int PagesOfTopic() {
  const int lines = gHelpViewer.Topic.LineCountLimit - 1;
  return lines / kHelpPageLines + (lines % kHelpPageLines != 0 ? 1 : 0);
}

// What the keys at a page end decided.
enum class PageEndAction { Continue, Reread, LeaveTopic };

struct PageEndResult {
  PageEndAction action = PageEndAction::Continue;
  long rereadFrom = 0;
};

void ShowPrintNotSupported() {
  ShowPopup(Say(TextId::print_unsupported_1), Say(TextId::print_unsupported_2), Say(TextId::popup_6_3), "", PopupContinue);
}

// The page is on the screen: shows the indicator, records where the next
// page starts and waits for a key that ends the wait. A command key sets
// result and makes the rest of the topic run out unshown.
PageEndResult PageEnd(KeyCode& result) {
  HelpViewerState& v = gHelpViewer;
  ShowPageNumber(v.PageNumber, PagesOfTopic());
  HelpPageEntry& page = v.PageTable[static_cast<size_t>(v.PageIndex)];
  if (!page.NextKnown) {
    page.NextStart = v.Text.FilePosition;
    if (v.PageIndex + 2 < kHelpPageTableSize) v.PageTable[static_cast<size_t>(v.PageIndex + 2)].BackStart = page.NextStart;
    page.NextKnown = true;
  }
  v.LinesOnPage = 0;
  if (v.InfoRequested) ShowIdentityBlock();

  auto endTopic = [&](KeyCode key) {
    result = key;
    v.InfoRequested = false;
    v.LineCount = v.Topic.LineCountLimit;
    return PageEndResult{};
  };
  for (;;) {
    uint8_t c = ReadRawChar();
    if (c == 0) c = ReadRawChar();
    FlushKeyboard();
    switch (c) {
      case kPageUpChar: {
        const long from = v.PageTable[static_cast<size_t>(v.PageIndex)].BackStart;
        if (v.PageIndex > 0) {
          v.LineCount -= v.PageTable[static_cast<size_t>(v.PageIndex)].LinesShown +
                         v.PageTable[static_cast<size_t>(v.PageIndex - 1)].LinesShown;
          --v.PageIndex;
        } else {
          v.LineCount = 0;
        }
        v.PageTable[static_cast<size_t>(v.PageIndex)].LinesShown = 0;
        if (v.PageNumber > 1) --v.PageNumber;
        return {PageEndAction::Reread, from};
      }
      case kPageDownChar:
        v.InfoRequested = false;
        // The page table has no entry for a sixteenth page: the topic ends there.
        if (v.PageIndex + 1 >= kHelpPageTableSize) return {PageEndAction::LeaveTopic, 0};
        ++v.PageIndex;
        v.PageTable[static_cast<size_t>(v.PageIndex)].LinesShown = 0;
        ++v.PageNumber;
        return {};
      case kHomeChar:
        v.LineCount = 0;
        v.PageIndex = 0;
        v.PageTable[0].LinesShown = 0;
        v.PageNumber = 1;
        return {PageEndAction::Reread, v.PageTable[0].BackStart};
      case kF1Char:
      case kShiftF1Char:
        return endTopic(KeyF1);
      case kF2Char:
        return endTopic(KeyF2);
      case kF9Char: {
        const PageEndResult r = endTopic(KeyF9);
        v.InfoRequested = true;
        return r;
      }
      case kF10Char:
        return endTopic(KeyF10);
      case kEscChar:
        // Esc leaves help from any page, as it leaves every screen.
        return endTopic(KeyEscape);
      case kF5Char:
        ShowPrintNotSupported();
        break;
      default:
        break;
    }
  }
}

// Closes the file when the topic has run out: the status and prompt lines
// are cleared and the result stands.
KeyCode TopicRanOut(KeyCode result) {
  CloseHelpFile();
  ShowStatus(Blink::No, ClearAfter::No, kNoStatus);
  ShowPrompt(kNoPrompt);
  return result;
}

KeyCode HelpFileFailed() {
  CloseHelpFile();
  return kHelpFileMissing;
}

// Shows the topic's text from the file's position on, page by page.
KeyCode PageThroughTopic() {
  HelpViewerState& v = gHelpViewer;
  const int limit = v.Topic.LineCountLimit;
  KeyCode result = KeyNone;
  // The current line as far as it is not drawn yet; drawn in pieces that
  // text output takes whole.
  Text<80> line;
  // Text of the topic stands in the work area: a last page shorter than a
  // full one gets its page indicator too, not the previous page's.
  bool textShown = false;
  auto draw = [&](bool lineEnds) {
    if (lineEnds) {
      WriteTextLine(line);
    } else {
      WriteText(line);
    }
    line = "";
    textShown = true;
  };
  auto ranOut = [&] {
    if (textShown) ShowPageNumber(v.PageNumber, PagesOfTopic());
  };
  // The topic has run out with its text on the screen. A last page after
  // others waits for the keys of a page end, so that PgUp and Home go back
  // from it as from any page (PgDn then ends the topic); true when they did.
  PageEndResult lastPage;
  auto lastPageGoesBack = [&] {
    line = "";  // a line past the line count is never shown
    if (!textShown || v.PageNumber <= 1) {
      ranOut();
      return false;
    }
    lastPage = PageEnd(result);
    ClearRegion();
    MoveCursor(1, 1);
    textShown = false;
    return lastPage.action == PageEndAction::Reread;
  };
  for (;;) {
    const int c = TakeByte();
    if (c == kFileFailed) return HelpFileFailed();
    if (c == kTopicEnd) {
      if (!line.empty() && v.LineCount < limit) draw(false);
      if (!lastPageGoesBack()) return TopicRanOut(result);
      if (!RereadFrom(lastPage.rereadFrom)) return HelpFileFailed();
      continue;
    }
    if (c == kLineFeed) continue;
    if (c != kCarriageReturn) {
      line.Append(static_cast<char>(c));
      if (line.size() == line.kCapacity) {
        if (v.LineCount < limit) {
          draw(false);
        } else {
          line = "";
        }
      }
      continue;
    }
    ++v.PageTable[static_cast<size_t>(v.PageIndex)].LinesShown;
    ++v.LinesOnPage;
    ++v.LineCount;
    if (v.LineCount > limit) {
      if (!lastPageGoesBack()) {
        CloseHelpFile();
        return result;
      }
      if (!RereadFrom(lastPage.rereadFrom)) return HelpFileFailed();
      continue;
    }
    const PageBreak pageBreak = SkipPageBreak();
    if (pageBreak == PageBreak::Failed) return HelpFileFailed();
    if (pageBreak == PageBreak::Skipped) v.LinesOnPage = kHelpPageLines;
    if (v.LinesOnPage < kHelpPageLines) {
      draw(true);
      continue;
    }
    // Not WriteTextLine: a line end on the last row would scroll the page.
    draw(false);
    const PageEndResult next = PageEnd(result);
    ClearRegion();
    MoveCursor(1, 1);
    textShown = false;
    if (next.action == PageEndAction::LeaveTopic) return TopicRanOut(result);
    if (next.action == PageEndAction::Reread && !RereadFrom(next.rereadFrom)) return HelpFileFailed();
  }
}

}  // namespace

KeyCode ShowHelpTopic(HelpTopicNumber topic) {
  HelpViewerState& v = gHelpViewer;
  v.PageTable = {};
  v.PageIndex = 0;
  v.Handle = Files().Open(LocateDataFile(HelpFileName().str()), OpenMode::Read);
  if (v.Handle < 0) return kHelpFileMissing;

  long indexEnd = 0;
  switch (ReadHelpIndexEnd(Files(), v.Handle, indexEnd)) {
    case HelpIndexEndResult::Failed:
      return HelpFileFailed();
    case HelpIndexEndResult::Empty:
      ShowStatus(Blink::No, ClearAfter::No, kNoHelpStatus);
      CloseHelpFile();
      // Shown again as the caller's own text: repeating the number would
      // draw nothing, and the message would vanish as help ends.
      ShowStatus(Blink::Yes, ClearAfter::Pause, kStatusAsLeft);
      return KeyF10;
    case HelpIndexEndResult::Read:
      break;
  }
  if (!FindHelpTopic(Files(), v.Handle, indexEnd, topic, v.Topic)) {
    CloseHelpFile();
    ShowStatus(Blink::No, ClearAfter::No, kNoHelpStatus);
    return KeyNone;
  }

  ShowPrompt(kPagerPrompt);
  ShowStatus(Blink::No, ClearAfter::No, kNoStatus);
  if (v.EnglishFallbackPending) {
    v.EnglishFallbackPending = false;
    v.EnglishFallbackTold = true;
    ShowStatusLines(Say(TextId::help_in_english_1), Say(TextId::help_in_english_2), Blink::No, ClearAfter::No);
  }
  SetRegionCorners(2, 7, 79, 21);
  ClearRegion();
  v.LineCount = 0;
  v.LinesOnPage = 0;
  v.PageNumber = 1;
  v.PageTable[0].BackStart = v.Topic.TextOffset;
  v.PageTable[1].BackStart = v.Topic.TextOffset;
  StartTextAt(v.Topic.TextOffset);
  return PageThroughTopic();
}
