#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "alignment/alignment_screens.h"
#include "alignment/alignment_words.h"
#include "alignment/auto_alignment.h"
#include "alignment/bench_table_line.h"
#include "alignment/low_port_keying.h"
#include "files/model_info.h"
#include "files/texts.h"
#include "help/help_topics.h"
#include "help/help_viewer.h"
#include "help/printing.h"
#include "help/screen_print.h"
#include "instrument/instrument_settings.h"
#include "platform/platform.h"
#include "screen/color_scheme.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "ui/instrument_words.h"
#include "ui/level_bar.h"
#include "ui/menu_bar_numbers.h"
#include "ui/menu_bars.h"
#include "ui/status_prompt.h"

namespace {

constexpr int kLabelColumn = 15;
constexpr int kValueColumn = 33;
constexpr int kConnectTimeoutMs = 3000;

void WriteAt(int x, int y, std::string_view text) {
  MoveCursor(x, y);
  WriteText(text);
}

// A line of the work area: its label, then the text (cleared to the end first).
void Row(int y, TextId label, const std::string& text) {
  WriteAt(kLabelColumn, y, std::string(60, ' '));
  WriteAt(kLabelColumn, y, Say(label));
  WriteAt(kValueColumn, y, text);
}

std::string Fixed(const char* format, double v) {
  char t[48];
  std::snprintf(t, sizeof t, format, v);
  return t;
}

void Prompt(TextId id) {
  ShowPromptLines(LineText(Say(id)), BlankText());
}

TextId KindName(AlignKind kind) {
  switch (kind) {
    case AlignKind::Rssi: return TextId::auto_kind_rssi;
    case AlignKind::Battery: return TextId::auto_kind_battery;
    default: return TextId::auto_kind_low_port;
  }
}

// Each measurement on screen as it is made; Esc stops. The rows done are
// listed once the run has ended.
class ScreenObserver : public AlignmentObserver {
 public:
  void Begun(AlignKind kind) override {
    Row(7, TextId::auto_alignment, std::string(Say(KindName(kind))));
    for (int y = 8; y <= 11; ++y) Row(y, TextId::none, "");
    first_ = true;
  }
  void Measured(const AlignProgress& p) override {
    Row(8, TextId::auto_pass, std::to_string(p.pass) + " " + std::string(Say(TextId::auto_of)) + " " +
                                  std::to_string(p.cap));
    Row(9, TextId::auto_value, std::to_string(p.value));
    switch (p.kind) {
      case AlignKind::LowPort:
        Row(10, TextId::auto_measured, Fixed("%.3f kHz", p.measured));
        Row(11, TextId::auto_target, Fixed("%.3f", p.target) + Fixed(" +/- %.3f kHz", p.tolerance));
        break;
      case AlignKind::Rssi:
        Row(10, TextId::auto_reading, Fixed("%.1f", p.measured));
        Row(11, TextId::auto_generator, Fixed("%.1f dBm", p.target));
        break;
      case AlignKind::Battery:
        Row(10, TextId::auto_voltage, Fixed("%.2f V", p.measured));
        Row(11, TextId::auto_target, Fixed("%.2f", p.target) + Fixed(" +/- %.2f V", p.tolerance));
        break;
    }
    DrawLevelBar(first_, 25, 13, p.minimum, p.maximum, p.value);
    first_ = false;
  }
  void Finished(AlignKind, const AlignmentRow& row) override { done_.push_back(row); }
  void Stage(const std::string& text) override {
    ShowStatusLines(LineText(ScreenWords(text)), BlankText(), Blink::No, ClearAfter::No);
  }
  bool StopRequested() override { return EscapeTypedSinceKeyWait() || EndingProgram(); }
  const std::vector<AlignmentRow>& Done() const { return done_; }

 private:
  bool first_ = true;
  std::vector<AlignmentRow> done_;
};

// The test set of PC CONFIG, identified by one of definitions (which the
// session refers to while it lasts); nullptr with the status line told.
std::unique_ptr<InstrumentLink> OpenTestSet(std::unique_ptr<InstrumentSession>& session,
                                            std::vector<InstrumentDefinition>& definitions, int timeoutMs) {
  TomlProblem unusable;
  AddressFault addressFault = AddressFault::None;
  InstrumentAddress address;
  if (!LoadInstrumentSettings(unusable) || gInstrumentSettings.address.empty()) {
    Beep();
    ShowStatusLines(LineText(Say(TextId::auto_no_test_set)), LineText(Say(TextId::auto_not_started)), Blink::No, ClearAfter::No);
    return nullptr;
  }
  std::unique_ptr<InstrumentLink> link;
  std::string why;
  if (!ParseInstrumentAddress(gInstrumentSettings.address, address, addressFault)) {
    why = AddressFaultWords(addressFault);
  } else if (!LoadInstrumentDefinitions(InstrumentDefinitionsPath(), definitions, unusable)) {
    why = TomlProblemWords(unusable);
  } else if (!(link = OpenInstrumentLink(address, ThePlatform().Serial(), kConnectTimeoutMs))) {
    why = LinkOpenWords(address);
  }
  if (!link) {
    Beep();
    ShowStatusLines(LineText(Say(TextId::auto_test_set_unusable)), LineText(" " + why), Blink::No, ClearAfter::No);
    return nullptr;
  }
  session = std::make_unique<InstrumentSession>(*link, timeoutMs);
  if (!session->Identify(definitions)) {
    Beep();
    ShowStatusLines(LineText(Say(TextId::auto_test_set_unusable)), LineText(" " + InstrumentProblemWords(session->Problem())), Blink::No, ClearAfter::No);
    session.reset();
    return nullptr;
  }
  return link;
}

// The screens with the test set: the title, the test set of PC CONFIG and
// its calibration date, then work with it, then the keys to leave.
// keys: the screen's own keys once the work has ended (true when it took
// the key); F5 prints the screen where it takes none.
void RunWithTestSet(MenuBarNumber callerBar, TextId path, TextId title,
                    const std::function<void(InstrumentSession&, const TestPlan&)>& work,
                    const std::function<bool(KeyCode)>& keys = nullptr,
                    TextId leavePrompt = TextId::auto_leave_prompt) {
  PathText saved;
  EnterScreen(saved, Say(path), kBatteryBar);
  SelectRegion(WorkRegion);
  SetColorsNormal();
  const std::string_view heading = Say(title);
  WriteAt(40 - static_cast<int>(heading.size()) / 2, 3, heading);

  // A model without a plan file works to the defaults; a plan that is there
  // but refused is not silently replaced by them (its caps may be tighter).
  TestPlan plan;
  TomlProblem why;
  const bool planUsable = LoadTestPlan(TestPlanPath(gModel.ModelInfo.Name.str()), plan, why) ||
                          why.fault == TomlFault::NotOpened;
  if (!planUsable) {
    Beep();
    ShowStatusLines(LineText(Say(TextId::auto_test_plan_unusable)), LineText(" " + TomlProblemWords(why)), Blink::No,
                    ClearAfter::No);
  }
  // The session puts the test set back as it ends: its link outlives it.
  std::vector<InstrumentDefinition> definitions;
  std::unique_ptr<InstrumentLink> link;
  std::unique_ptr<InstrumentSession> session;
  if (planUsable) link = OpenTestSet(session, definitions, plan.lowPort.commandTimeoutMs);
  if (link) {
    Row(5, TextId::auto_test_set, session->Identity());
    Row(6, TextId::auto_calibration, gInstrumentSettings.calibrationDue.empty()
                                         ? std::string(Say(TextId::auto_not_set))
                                         : gInstrumentSettings.calibrationDue);
    Prompt(TextId::auto_stop_prompt);
    FlushKeyboard();
    work(*session, plan);
  }
  Prompt(leavePrompt);
  KeyCode& key = gKeyboard.CurrentKey;
  do {
    ReadKeyCode(key, NavigationMode);
    if (keys && keys(key)) continue;
    if (key == KeyF1 || key == KeyShiftF1) HelpScreen(path == TextId::path_bench_test ? kBenchTestHelpTopic
                                                                                      : kAutoAlignHelpTopic,
                                                      kBatteryBar);
    // The result on paper for the job folder.
    if (key == KeyF5) PrintScreenPage(kBatteryBar);
  } while (key != KeyF10 && key != KeyEscape);
  EndScreen();
  LeaveScreen(saved, callerBar);
}

// The result under the rows and on the status lines; why is the engine's
// English, shown in the screen's words (the test set's fault in its own).
void ShowOutcome(bool passed, TextId pass, TextId fail, TextId status, TextId statusFailed, const std::string& why,
                 const InstrumentProblem& fault, int row) {
  // A generator that may still feed the radio is said first, where no
  // longer cause can cut it off.
  std::string rest = why, warning;
  if (rest.ends_with(kGeneratorLeftOn)) {
    rest.resize(rest.size() - kGeneratorLeftOn.size());
    if (rest.ends_with("; ")) rest.resize(rest.size() - 2);
    warning = ScreenWords(std::string(kGeneratorLeftOn));
  }
  const std::string words = rest.empty() ? "" : ScreenWords(rest, fault);
  const std::string result = std::string(Say(passed ? pass : fail)) + (warning.empty() ? "" : "  " + warning) +
                             (words.empty() ? "" : "  " + words);
  WriteAt(kLabelColumn, row, std::string(60, ' '));
  WriteAt(kLabelColumn, row, result.substr(0, 60));
  if (!passed) Beep();
  ShowStatusLines(LineText(warning.empty() ? std::string(Say(passed ? status : statusFailed)) : warning),
                  LineText(words.empty() ? "" : " " + words), Blink::No, ClearAfter::No);
}

// The rows done, one line each under the measurements, the whole run's
// result last.
void ShowAlignments(const std::vector<AlignmentRow>& rows, const InstrumentProblem& fault) {
  for (int y = 7; y <= 14; ++y) WriteAt(kLabelColumn - 5, y, std::string(68, ' '));
  WriteAt(kLabelColumn - 5, 7, Say(TextId::auto_done_heading));
  int y = 8;
  bool passed = !rows.empty();
  for (const AlignmentRow& row : rows) {
    passed = passed && row.passed;
    if (y > 14) continue;
    // What is left against what was found: the value, then what it measures.
    char line[96];
    std::snprintf(line, sizeof line, "%-5s %-35.35s %3d/%3d %8.2f %s",
                  std::string(Say(row.passed ? TextId::auto_passed : TextId::auto_failed)).c_str(),
                  ScreenWords(row.name).c_str(), row.asLeftValue, row.asFoundValue, row.asLeftMeasured.value_or(0),
                  ScreenWords(row.unit).c_str());
    WriteAt(kLabelColumn - 5, y++, std::string(line).substr(0, 68));
  }
  const std::string why = passed || rows.empty() ? "" : rows.back().outcome;
  ShowOutcome(passed, TextId::auto_passed, TextId::auto_failed, TextId::align_status_passed, TextId::align_status_failed,
              why, fault, 15);
}

void AutoAlignScreen(MenuBarNumber callerBar, TextId path, TextId title, AlignWhat what) {
  RunWithTestSet(callerBar, path, title, [what](InstrumentSession& session, const TestPlan& plan) {
    ScreenObserver observer;
    AutoAlign(session, plan, what, gInstrumentSettings.calibrationDue, observer);
    ShowAlignments(observer.Done(), session.Problem());
  });
}

}  // namespace

void AutoLowPortScreen(MenuBarNumber callerBar) {
  AutoAlignScreen(callerBar, TextId::path_auto_align, TextId::auto_title, AlignWhat::LowPort);
}
void AutoRssiScreen(MenuBarNumber callerBar) {
  AutoAlignScreen(callerBar, TextId::path_auto_rssi, TextId::auto_title_rssi, AlignWhat::Rssi);
}
void AutoBatteryScreen(MenuBarNumber callerBar) {
  AutoAlignScreen(callerBar, TextId::path_auto_battery, TextId::auto_title_battery, AlignWhat::Battery);
}
void AutoAllScreen(MenuBarNumber callerBar) {
  AutoAlignScreen(callerBar, TextId::path_auto_all, TextId::auto_title_all, AlignWhat::All);
}

namespace {

constexpr int kTableTop = 8, kTableRows = 7;

// The bench test's table in the work area, scrolled to keep the newest
// line in sight while it is measured; the arrows and pages scroll it after.
class BenchTable : public ScreenObserver {
 public:
  void BenchLine(const BenchTestLine& line) override {
    lines_.push_back(line);
    top_ = std::max(0, static_cast<int>(lines_.size()) - kTableRows);
    Draw();
  }
  void Draw() const {
    WriteAt(kLabelColumn - 5, kTableTop - 1, Say(TextId::bench_heading));
    for (int i = 0; i < kTableRows; ++i) {
      const size_t n = static_cast<size_t>(top_ + i);
      WriteAt(kLabelColumn - 5, kTableTop + i, std::string(68, ' '));
      if (n < lines_.size()) WriteAt(kLabelColumn - 5, kTableTop + i, BenchTableLine(lines_[n]));
    }
  }
  // Up and Down a line, PgUp and PgDn a page; false for any other key.
  bool Scroll(KeyCode key) {
    const int step = key == KeyUp ? -1 : key == KeyDown ? 1 : key == KeyPageUp ? -kTableRows
                                                         : key == KeyPageDown ? kTableRows : 0;
    if (step == 0) return false;
    const int last = std::max(0, static_cast<int>(lines_.size()) - kTableRows);
    const int top = std::clamp(top_ + step, 0, last);
    if (top == top_) Beep();
    top_ = top;
    Draw();
    return true;
  }
  const std::vector<BenchTestLine>& Lines() const { return lines_; }

 private:
  std::vector<BenchTestLine> lines_;
  int top_ = 0;
};

// The whole table on paper, however far it is scrolled.
void PrintTable(const BenchTable& table, const std::string& identity, const std::string& outcome) {
  if (StartPrinting()) {
    PrintPageHeader(gMenuState.ScreenPath.view(), Say(TextId::bench_title), true);
    const std::string due = gInstrumentSettings.calibrationDue.empty() ? std::string(Say(TextId::auto_not_set))
                                                                      : gInstrumentSettings.calibrationDue;
    PrintText(std::string(Say(TextId::auto_test_set)) + "  " + identity);
    PrintNewLines(1);
    PrintText(std::string(Say(TextId::auto_calibration)) + "  " + due);
    PrintNewLines(2);
    PrintText(Say(TextId::bench_heading));
    PrintNewLines(1);
    for (const BenchTestLine& l : table.Lines()) {
      PrintText(BenchTableLine(l));
      PrintNewLines(1);
    }
    PrintNewLines(1);
    PrintText(outcome);
    PrintNewLines(1);
    if (gPrint.PrintError == 0) PrintFormFeed();
  }
  EndPrinting(kBatteryBar);
}

}  // namespace

void BenchTestScreen(MenuBarNumber callerBar) {
  BenchTable table;
  std::string identity, outcome;
  RunWithTestSet(
      callerBar, TextId::path_bench_test, TextId::bench_title,
      [&](InstrumentSession& session, const TestPlan& plan) {
        identity = session.Identity();
        const BenchTestResult test = RunBenchTest(session, plan, gInstrumentSettings.calibrationDue, table);
        outcome = std::string(Say(test.passed ? TextId::bench_passed : TextId::bench_failed)) +
                  (test.failure.empty() ? "" : "  " + ScreenWords(test.failure, session.Problem()));
        ShowOutcome(test.passed, TextId::bench_passed, TextId::bench_failed, TextId::align_status_bench_passed,
                    TextId::align_status_bench_failed, test.failure, session.Problem(), 15);
      },
      [&](KeyCode key) {
        if (key == KeyF5 && !identity.empty()) {
          PrintTable(table, identity, outcome);
          return true;
        }
        return table.Scroll(key);
      },
      TextId::bench_scroll_prompt);
}
