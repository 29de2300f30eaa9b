// The screens' side of the lower layers' reporters: the radio link's and the
// service record's reports drawn on the status and prompt lines and in popup
// boxes. Installed at start-up and by the tests' program set-up.
#pragma once

#include "radiolink/link_reporter.h"
#include "record/record_reporter.h"

class ScreenReporter : public LinkReporter, public RecordReporter {
 public:
  // "Accessing Serial Bus.", blinking.
  void ExchangeStarted() override;
  // The trace line on the model line: the link's flags and the opcode.
  void ExchangeTraced(uint16_t opcode, const RadioLinkState& link) override;
  // Clears the status line, or tells the failure there.
  void ExchangeEnded(BusStatus status) override;
  void PortProblem(const std::string& device, const std::string& cause) override;
  // The recovery's prompt and a beep; the prompt cleared at its end.
  void BusRecoveryBegun() override;
  void BusRecoveryEnded() override;
  void CommunicationsTested(bool answered, const std::string& device) override;
  void Notice(LinkNotice notice) override;
  // Nothing for the screens; the program's own reporter adds what it keeps.
  void IdentificationBegun() override {}
  // Shows the model line.
  void RadioIdentified() override;
  void ModelNotFound(const std::string& why1, const std::string& why2) override;
  // The transmitter line at column 20 of work-area row 14, where the
  // screens that key keep it: blinking while keyed.
  void TransmitterKeyed(std::optional<double> mhz) override;
  void TransmitterDekeyed(std::optional<double> mhz) override;
  // The question's popup box; the key that answers it gives the answer.
  Answer Ask(const Question& question) override;

  void RecordNotKept(const std::string& why) override;
  // In a box, as the last visit is, when no radio screen is open (the menu
  // the radio was identified for takes the status lines); else as above.
  void RecordNotKeptAsIdentified(const std::string& why) override;
  void ShopRecordOffline(const LineText& line1, const LineText& line2) override;
  void LastVisit(const LineText& when, const LineText& what) override;
  void WriteInterrupted(const LineText& line1, const LineText& line2, const LineText& line3,
                        const LineText& line4) override;
};

// The files' disk prompt: "Insert Disk" in a popup box; true on F2.
bool AskForDataDisk();
