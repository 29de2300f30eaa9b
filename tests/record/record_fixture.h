// Scenario tests of the service record: the simulated radio identified and a
// screen run as a technician would, then the record file read back.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "alignment/alignment_fixture.h"
#include "record/service_record.h"
#include "record/sqlite_record_store.h"

class RecordTest : public AlignmentTest {
 protected:
  // Identification as the menus make it; true when it stopped at a popup
  // that waits for a key.
  bool IdentifyStopsAtPopup() {
    gKeyboard.CurrentKey = KeyNone;
    const bool stopped = RunUntilScriptEnds([] { IdentifyRadio(); });
    ForgetRequests();
    return stopped;
  }
  // The bytes of radio memory from address on, n of them.
  std::vector<uint8_t> Memory(uint16_t address, size_t n) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < n; ++i) bytes.push_back(Radio().Peek(static_cast<uint16_t>(address + i)));
    return bytes;
  }
  // Every visit in the record, loaded whole.
  std::vector<VisitRecord> Visits() {
    std::string why;
    auto store = OpenSqliteRecordForReading("VXTOOL.DB", why);
    EXPECT_TRUE(store) << why;
    std::vector<VisitRecord> visits;
    if (!store) return visits;
    for (const VisitRow& v : store->Visits(std::nullopt, "")) {
      VisitRecord r;
      EXPECT_TRUE(store->LoadVisit(v.id, r)) << store->LastError();
      visits.push_back(r);
    }
    return visits;
  }
  static std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
};
