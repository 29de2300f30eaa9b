#include "stderr_reporter.h"

#include <array>
#include <cstdio>
#include <string>

#include "files/pc_letters.h"
#include "files/texts.h"
#include "link_reports.h"
#include "radiolink/bus_transaction.h"
#include "ui/link_messages.h"
#include "ui/message_tables.h"

namespace {

constexpr StatusNumber kRadioAnsweredStatus{33};
constexpr StatusNumber kNoRadioAnswerStatus{34};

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

std::string StatusText(StatusNumber n) {
  const TwoLineMessage m = ::StatusMessage(n);
  return Joined(m.Line1, m.Line2);
}

// A status line is held until the next exchange begins: one the link went
// on from is told then, while the last one, the outcome, is vxlink's own to
// tell in one line of its own. Nobody is at the keyboard: a question is
// answered Quit where it offers that, the safe answer, and Continue where
// that is its only answer.
class StderrReporter final : public LinkReporter, public RecordReporter {
 public:
  void ExchangeStarted() override {
    Tell(held_);
    held_.clear();
  }
  // vxlink has no trace line.
  void ExchangeTraced(uint16_t, const RadioLinkState&) override {}
  void ExchangeEnded(BusStatus status) override {
    switch (status) {
      case BusOk:
        held_.clear();
        break;
      case BusCancelled:
        held_ = Said(Say(TextId::access_cancelled));
        break;
      case BusNotIdentified:
        held_ = Joined(Say(TextId::line_reconnected_1), Say(TextId::line_reconnected_2));
        break;
      default:
        held_ = Joined(Say(TextId::bus_error), BusErrorText(status));
        break;
    }
  }
  void PortProblem(const std::string& device, const std::string& cause) override { held_ = Joined(device, cause); }
  void BusRecoveryBegun() override { Tell(Said(Say(TextId::bus_recovery))); }
  void BusRecoveryEnded() override {}
  void CommunicationsTested(bool answered, const std::string& device) override {
    if (answered || device.empty()) {
      held_ = StatusText(answered ? kRadioAnsweredStatus : kNoRadioAnswerStatus);
    } else {
      held_ = Joined(::StatusMessage(kNoRadioAnswerStatus).Line1, " " + device.substr(0, 36));
    }
  }
  void Notice(LinkNotice notice) override {
    const NoticeShown& n = NoticeShownFor(notice);
    const std::string text = Joined(Say(n.line1), Say(n.line2));
    if (n.holds == Holds::UntilNext) {
      Tell(text);
    } else {
      held_ = text;
    }
  }
  void IdentificationBegun() override {}
  void RadioIdentified() override {}
  void ModelNotFound(const std::string& why1, const std::string& why2) override { held_ = Joined(why1, why2); }
  // Only the radio screens key through these.
  void TransmitterKeyed(std::optional<double>) override {}
  void TransmitterDekeyed(std::optional<double>) override {}
  Answer Ask(const Question& question) override {
    TellBox(QuestionLines(question));
    return OffersQuit(question.kind) ? Answer::Quit : Answer::Continue;
  }

  void RecordNotKept(const std::string& why) override { Tell(Said(Say(TextId::record_not_kept)) + " " + PrintableText(why) + "."); }
  void RecordNotKeptAsIdentified(const std::string& why) override { RecordNotKept(why); }
  void ShopRecordOffline(const LineText& line1, const LineText& line2) override {
    Tell(Joined(line1.view(), line2.view()));
  }
  void LastVisit(const LineText& when, const LineText& what) override {
    Tell(Joined(Said(Say(TextId::last_visit)) + " " + when.str(), what.view()));
  }
  void WriteInterrupted(const LineText& line1, const LineText& line2, const LineText& line3,
                        const LineText& line4) override {
    TellBox({line1, line2, line3, line4});
  }

 private:
  // Says a line, not again while it repeats, and nothing for an empty one;
  // the table's letters in UTF-8, any other byte that is not printable as '?'.
  void Tell(const std::string& text) {
    if (text.empty() || text == last_) return;
    last_ = text;
    std::string shown;
    for (const char c : text) {
      const std::string letter = pc_letters::PcToSource(std::string_view(&c, 1));
      shown += letter.size() > 1 && letter.front() == '\\' ? "?" : letter;
    }
    std::fprintf(stderr, "vxlink: %s\n", shown.c_str());
  }
  void TellBox(const std::array<LineText, 4>& lines) {
    Tell(Joined(Joined(lines[0].view(), lines[1].view()), Joined(lines[2].view(), lines[3].view())));
  }
  std::string held_, last_;
};

StderrReporter gReporter;

}  // namespace

void InstallStderrReporter() {
  SetLinkReporter(&gReporter);
  SetRecordReporter(&gReporter);
}
