// How the radio link tells the technician what happens on the bus: its
// progress, bus errors, prompts and popup questions. The link sits below the
// screens, so it reports through this interface and the layer above draws:
// ui/ on the status and prompt lines and in popup boxes, vxlink on stderr.
// Message numbers are those of the status, prompt and popup tables.
#pragma once

#include <cstdint>
#include <optional>

#include "base/popup_type.h"
#include "base/text.h"
#include "radiolink/radio_link_state.h"

class LinkReporter {
 public:
  virtual ~LinkReporter() = default;
  // Status message n (0 clears the line). blink makes it blink; clearAfter
  // waits about two seconds and clears it.
  virtual void StatusMessage(int n, bool blink, bool clearAfter) = 0;
  // Status message n with its second line replaced by line2.
  virtual void StatusMessageWith(int n, const LineText& line2) = 0;
  // The link's own two status texts.
  virtual void StatusLines(const LineText& line1, const LineText& line2, bool blink, bool clearAfter) = 0;
  // The same, returning at once; the next status message takes the line over.
  virtual void StatusLinesClearingLater(const LineText& line1, const LineText& line2) = 0;
  // Prompt message n (0 clears), and the link's own two prompt texts.
  virtual void PromptMessage(int n) = 0;
  virtual void PromptLines(const LineText& line1, const LineText& line2) = 0;
  // A popup box of four lines, or entry n of the popup table; the answer
  // (KeyF2, KeyF10 or KeyShiftF10) is left in CurrentKey.
  virtual void Popup(const LineText& line1, const LineText& line2, const LineText& line3, const LineText& line4,
                     PopupType type) = 0;
  virtual void PopupMessage(int n, PopupType type) = 0;
  // Identification begins: whatever was pending for the radio before is
  // forgotten.
  virtual void IdentificationBegun() = 0;
  // A radio was identified: its description and model number are known.
  virtual void RadioIdentified() = 0;
  // The screen's transmitter was keyed or de-keyed on the test frequency
  // (none when it is not known); row is the line its caller keeps for it.
  virtual void TransmitterKeyed(int row, std::optional<double> mhz) = 0;
  virtual void TransmitterDekeyed(int row, std::optional<double> mhz) = 0;
  // With the bus trace on: an exchange with opcode begins, on link's flags.
  virtual void ExchangeTraced(uint16_t opcode, const RadioLinkState& link) = 0;
};

// The reporter in use; one that tells nothing until one is installed.
LinkReporter& LinkReport();
// Installs reporter (nullptr: the silent one again); returns the one before.
LinkReporter* SetLinkReporter(LinkReporter* reporter);
