// The screens' side of the lower layers' reporters: the radio link's and the
// service record's reports drawn on the status and prompt lines and in popup
// boxes. Installed at start-up and by the tests' program set-up.
#pragma once

#include "radiolink/link_reporter.h"
#include "record/record_reporter.h"

class ScreenReporter : public LinkReporter, public RecordReporter {
 public:
  void StatusMessage(int n, bool blink, bool clearAfter) override;
  void StatusMessageWith(int n, const LineText& line2) override;
  void StatusLines(const LineText& line1, const LineText& line2, bool blink, bool clearAfter) override;
  void StatusLinesClearingLater(const LineText& line1, const LineText& line2) override;
  void PromptMessage(int n) override;
  void PromptLines(const LineText& line1, const LineText& line2) override;
  void Popup(const LineText& line1, const LineText& line2, const LineText& line3, const LineText& line4,
             PopupType type) override;
  void PopupMessage(int n, PopupType type) override;
  // Nothing for the screens; the program's own reporter adds what it keeps.
  void IdentificationBegun() override {}
  // Shows the model line.
  void RadioIdentified() override;
  // The transmitter line at column 20 of row: blinking while keyed.
  void TransmitterKeyed(int row, std::optional<double> mhz) override;
  void TransmitterDekeyed(int row, std::optional<double> mhz) override;
  // The trace line on the model line: the link's flags and the opcode.
  void ExchangeTraced(uint16_t opcode, const RadioLinkState& link) override;

  void RecordNotKept(const std::string& why) override;
  void ShopRecordOffline(const LineText& line1, const LineText& line2) override;
  void LastVisit(const LineText& when, const LineText& what) override;
  void WriteInterrupted(const LineText& line1, const LineText& line2, const LineText& line3,
                        const LineText& line4) override;
};

// The files' disk prompt: "Insert Disk" in a popup box; true on F2.
bool AskForDataDisk();
