#include "radiolink/link_reporter.h"

namespace {

class SilentReporter final : public LinkReporter {
 public:
  void StatusMessage(int, bool, bool) override {}
  void StatusMessageWith(int, const LineText&) override {}
  void StatusLines(const LineText&, const LineText&, bool, bool) override {}
  void StatusLinesClearingLater(const LineText&, const LineText&) override {}
  void PromptMessage(int) override {}
  void PromptLines(const LineText&, const LineText&) override {}
  void Popup(const LineText&, const LineText&, const LineText&, const LineText&, PopupType) override {}
  void PopupMessage(int, PopupType) override {}
  void IdentificationBegun() override {}
  void RadioIdentified() override {}
  void TransmitterKeyed(int, std::optional<double>) override {}
  void TransmitterDekeyed(int, std::optional<double>) override {}
  void ExchangeTraced(uint16_t, const RadioLinkState&) override {}
};

SilentReporter gSilent;
LinkReporter* gReporter = &gSilent;

}  // namespace

LinkReporter& LinkReport() { return *gReporter; }

LinkReporter* SetLinkReporter(LinkReporter* reporter) {
  LinkReporter* before = gReporter == &gSilent ? nullptr : gReporter;
  gReporter = reporter ? reporter : &gSilent;
  return before;
}
