// How the service record tells the technician about itself: the record
// sits below the screens, so it reports through this interface and the
// layer above draws (ui/ on the status line and in popup boxes).
#pragma once

#include "base/text.h"

class RecordReporter {
 public:
  virtual ~RecordReporter() = default;
  // The record cannot be kept this run, and why ("made by a newer version
  // of the tool (schema 5)"), whole: each reporter shortens it for its line.
  virtual void RecordNotKept(const std::string& why) = 0;
  // The same found as the radio was identified, when the screen that opens
  // next would take a status line away before it is read.
  virtual void RecordNotKeptAsIdentified(const std::string& why) = 0;
  // One write to the radio that an earlier visit began and never finished,
  // in the four lines of a box the technician acknowledges.
  virtual void WriteInterrupted(const LineText& line1, const LineText& line2, const LineText& line3,
                                const LineText& line4) = 0;
  // The shop record's server is away, slow or refuses this bench: the events
  // wait in the bench's own file. Told once each time it is lost.
  virtual void ShopRecordOffline(const LineText& line1, const LineText& line2) = 0;
  // After identification, the radio's last visit on any bench of the shop:
  // when and where, and what was done.
  virtual void LastVisit(const LineText& when, const LineText& what) = 0;
};

// The reporter in use; one that tells nothing until one is installed.
RecordReporter& RecordReport();
// Installs reporter (nullptr: the silent one again); returns the one before.
RecordReporter* SetRecordReporter(RecordReporter* reporter);
