/*
 * Holds the one reporter that receives the link's events and questions. Until another is
 * installed, a silent one drops the events, so LinkReport always has an object to return. An
 * installed reporter is not owned here and must outlive its use.
 */
#include "radiolink/link_reporter.h"

namespace {

class SilentReporter final : public LinkReporter {
 public:
  void ExchangeStarted() override {}
  void ExchangeTraced(uint16_t, const RadioLinkState&) override {}
  void ExchangeEnded(BusStatus) override {}
  void PortProblem(const std::string&, const std::string&) override {}
  void BusRecoveryBegun() override {}
  void BusRecoveryEnded() override {}
  void CommunicationsTested(bool, const std::string&) override {}
  void Notice(LinkNotice) override {}
  void IdentificationBegun() override {}
  void RadioIdentified() override {}
  void ModelNotFound(const std::string&, const std::string&) override {}
  void TransmitterKeyed(std::optional<double>) override {}
  void TransmitterDekeyed(std::optional<double>) override {}
  // Writing over a block that fails its checksum is thus declined.
  Answer Ask(const Question& q) override { return OffersQuit(q.kind) ? Answer::Quit : Answer::Continue; }
};

SilentReporter gSilent;
LinkReporter* gReporter = &gSilent;

}  // namespace

LinkReporter& LinkReport() { return *gReporter; }

LinkReporter* SetLinkReporter(LinkReporter* reporter) {
  // The silent reporter is returned as nullptr, which installs it again when passed back.
  LinkReporter* before = gReporter == &gSilent ? nullptr : gReporter;
  gReporter = reporter ? reporter : &gSilent;
  return before;
}
