// The help viewer: a numbered topic of the model's help file shown fifteen
// lines at a time in the work area, with the help bar to page through it, to
// switch to the keyboard help or the "other" help page (which also carries
// the radio's and the program's identity), and to leave. When help ends the
// calling screen's work area, prompt line and key bar are as they were.
#pragma once

#include <array>
#include <cstdint>

#include "base/text.h"
#include "help/help_file.h"
#include "help/help_topics.h"
#include "screen/keyboard.h"
#include "ui/menu_bar_numbers.h"

// ShowHelpTopic's answer when the help file cannot be opened or read.
constexpr KeyCode kHelpFileMissing = KeyTimeout;

// One page of the topic on the screen, by its index from the topic's first page.
struct HelpPageEntry {
  bool NextKnown = false;
  long BackStart = 0;  // where PgUp re-reads from: the page before this one
  long NextStart = 0;  // where the page after this one starts
  int LinesShown = 0;  // lines shown on this page in the current pass
};
constexpr int kHelpPageTableSize = 15;

// The text read from the help file and not yet drawn.
struct HelpTextBuffer {
  static constexpr int kCapacity = 512;
  std::array<char, kCapacity> Bytes{};
  int Length = 0, Next = 0;
  long FilePosition = 0;  // offset of Bytes[Next], or of the next read when empty
};

struct HelpViewerState {
  std::array<HelpPageEntry, kHelpPageTableSize> PageTable{};
  int LineCount = 0;    // lines of the topic shown so far, from its start
  int LinesOnPage = 0;  // 0..15
  int PageNumber = 1;   // as the technician sees it
  int PageIndex = 0;    // into PageTable
  // While set, every page end draws the identity block: F9 sets it, so that
  // the other help page carries it; PgDn, F1, F2 and F10 clear it.
  bool InfoRequested = false;
  // The open topic: the file, where its text lies and how many lines it shows.
  int Handle = -1;
  HelpTopicPlace Topic;
  HelpTextBuffer Text;
  // The language has no help file of its own: the English one is read, and
  // the first topic shown says so, once a run.
  bool EnglishFallbackPending = false, EnglishFallbackTold = false;
};
extern HelpViewerState gHelpViewer;
void ResetHelpViewerState();

// Shows help until the technician leaves it, starting with topic, or with its
// general topic (topic rounded down to thousands) when CurrentKey is
// KeyShiftF1; bar is the caller's key bar, shown again at the end. On return
// CurrentKey is KeyNone, or KeyLeave after Esc (EscapePending set), the work
// area and prompt line are those of the caller and the status line is empty.
void HelpScreen(HelpTopicNumber topic, MenuBarNumber bar);

// Shows one topic and answers how it ended: KeyF1 (F1 or Shift-F1), KeyF2,
// KeyF9 or KeyF10 for those keys; KeyNone when the topic ran out, is not in
// the index, or pages past the page table; kHelpFileMissing when the help file
// cannot be opened or fails while it is read (it is closed in every case).
// An empty help file reports "No HELP Available." and answers KeyF10.
KeyCode ShowHelpTopic(HelpTopicNumber topic);

// The page indicator in the path area: "Page 01 of 03", or blanks for a
// topic of one page. Numbers show their last two digits.
void ShowPageNumber(int page, int pages);

// The identity values over the other help page: program version and date,
// model number, radio serial number and software, panel number and band.
void ShowIdentityBlock();

// The help file of this build in the configured language: the model's name
// and the language's ending (".HLP" for English, "ES.HLP" for Spanish ...),
// opened from the current directory or else from the installed data
// directory. A language without its own file reads the English one.
Text<13> HelpFileName();
