#include "stderr_reporter.h"

#include <cstdio>
#include <string>

#include "link_reports.h"
#include "screen/keyboard.h"
#include "ui/message_tables.h"

namespace {

// Status 1 says a packet is under way: told on every exchange, it is no news.
constexpr int kAccessingStatus = 1;

// A blank text holds one NUL: it says nothing.
std::string Said(std::string_view line) {
  std::string text;
  for (char c : line) if (c != '\0') text += c;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string Joined(std::string_view line1, std::string_view line2) {
  std::string text = Said(line1);
  const std::string second = Said(line2);
  if (!second.empty()) text += (second.front() == ' ' || text.empty() ? "" : " ") + second;
  return text;
}

// A status line is held until the next exchange begins: one the link went
// on from is told then, while the last one, the outcome, is vxlink's own to
// tell in one line of its own.
class StderrReporter final : public LinkReporter, public RecordReporter {
 public:
  void StatusMessage(int n, bool, bool) override {
    if (n == kAccessingStatus) {
      Tell(held_);
      held_.clear();
      return;
    }
    const TwoLineMessage m = ::StatusMessage(n);
    held_ = Joined(m.Line1, m.Line2);
  }
  void StatusMessageWith(int n, const LineText& line2) override {
    held_ = Joined(::StatusMessage(n).Line1, line2.view());
  }
  void StatusLines(const LineText& line1, const LineText& line2, bool, bool) override {
    held_ = Joined(line1.view(), line2.view());
  }
  void StatusLinesClearingLater(const LineText& line1, const LineText& line2) override {
    Tell(Joined(line1.view(), line2.view()));
  }
  void PromptMessage(int n) override {
    const TwoLineMessage m = ::PromptMessage(n);
    Tell(Joined(m.Line1, m.Line2));
  }
  void PromptLines(const LineText& line1, const LineText& line2) override {
    Tell(Joined(line1.view(), line2.view()));
  }
  void Popup(const LineText& line1, const LineText& line2, const LineText& line3, const LineText& line4,
             PopupType type) override {
    Tell(Joined(Joined(line1.view(), line2.view()), Joined(line3.view(), line4.view())));
    gKeyboard.CurrentKey = type == PopupContinue ? KeyF2 : KeyF10;
  }
  void PopupMessage(int n, PopupType type) override {
    const ::PopupMessage m = PopupMessageText(n);
    Popup(LineText(m.Lines[0]), LineText(m.Lines[1]), LineText(m.Lines[2]), LineText(m.Lines[3]), type);
  }
  void IdentificationBegun() override {}
  void RadioIdentified() override {}
  // Only the radio screens key through these, and vxlink has no trace line.
  void TransmitterKeyed(int, std::optional<double>) override {}
  void TransmitterDekeyed(int, std::optional<double>) override {}
  void ExchangeTraced(uint16_t, const RadioLinkState&) override {}

  void RecordNotKept(const std::string& why) override { Tell("Service Record NOT Kept: " + PrintableText(why) + "."); }
  void ShopRecordOffline(const LineText& line1, const LineText& line2) override {
    Tell(Joined(line1.view(), line2.view()));
  }
  void LastVisit(const LineText& when, const LineText& what) override {
    Tell(Joined("Last Visit Of This Radio: " + when.str(), what.view()));
  }
  void WriteInterrupted(const LineText& line1, const LineText& line2, const LineText& line3,
                        const LineText& line4) override {
    Popup(line1, line2, line3, line4, PopupContinue);
  }

 private:
  // Says a line, not again while it repeats, and nothing for an empty one.
  void Tell(const std::string& text) {
    if (text.empty() || text == last_) return;
    last_ = text;
    std::fprintf(stderr, "vxlink: %s\n", PrintableText(text).c_str());
  }
  std::string held_, last_;
};

StderrReporter gReporter;

}  // namespace

void InstallStderrReporter() {
  SetLinkReporter(&gReporter);
  SetRecordReporter(&gReporter);
}
