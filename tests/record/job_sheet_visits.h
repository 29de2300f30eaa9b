// Two visits of one radio with a row of every kind the job sheet and the
// history show: reads with and without a checksum, writes of every outcome
// with and without fields the decoder knows, keyings ended and not, an
// archive, a restore, a block apart, automatic alignments with their
// measurements, a stored reading and bench test lines; the second visit is
// not ended and its radio's software and variant were not read.
// LowPortAlignment is the automatic alignment other tests print too.
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "radiolink/radio_memory_map.h"
#include "record/record_store.h"

inline RecordBytes FilledBytes(size_t count, uint8_t first) {
  RecordBytes bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i);
  return bytes;
}

// An automatic alignment of the low-port modulation in two measurements.
inline AlignmentRow LowPortAlignment() {
  AlignmentRow low;
  low.at = "2026-12-25 07:01:00";
  low.name = "low-port modulation";
  low.unit = "kHz";
  low.target = 3;
  low.tolerance = 0.15;
  low.asFoundValue = 18;
  low.asLeftValue = 20;
  low.asFoundMeasured = 2.78;
  low.asLeftMeasured = 3.01;
  low.passed = true;
  low.outcome = "within tolerance";
  low.instrument = "Hewlett-Packard,8920B,US35000123,B.07.02";
  low.steps = {{1, 18, 2.78, 0.8}, {2, 20, 3.01, 0.8}};
  return low;
}

inline std::vector<VisitRecord> JobSheetVisits() {
  VisitRecord one;
  one.visit.id = 7;
  one.visit.serial = {'5', '2', '7', 'H', '0', '4', '1', '9', '0', '2'};
  one.visit.modelCode = {0x02, 0x05};
  one.visit.modelNumber = "VX27U1-403-4W";
  one.visit.modelDescription = "UHF 403-470 4W";
  one.visit.softwareVersion = 0x31;
  one.visit.variant = 1;
  one.visit.program = "vx27";
  one.visit.programVersion = "R020000";
  one.visit.host = "bench3";
  one.visit.login = "maria";
  one.visit.started = "2026-12-24 14:00:00";
  one.visit.ended = "2026-12-24 14:20:00";
  one.reads = {{7, "2026-12-24 14:00:01", 0x1234, FilledBytes(43, 0), true},
               {7, "2026-12-24 14:00:02", kRadioLowPortBlock, FilledBytes(60, 0), false},
               {7, "2026-12-24 14:00:03", 0x4321, FilledBytes(9, 0), std::nullopt}};
  RecordBytes lowPortBefore = FilledBytes(60, 0xAB), lowPortAfter = lowPortBefore;
  lowPortAfter[0] = 0xCD;
  lowPortAfter[0x1D] = static_cast<uint8_t>(lowPortAfter[0x1D] + 2);
  WriteRow verified;
  verified.at = "2026-12-24 14:05:00";
  verified.address = kRadioLowPortBlock;
  verified.before = lowPortBefore;
  verified.written = lowPortAfter;
  verified.archive = "/srv/vx/527H041902_B62B_20261224_140500.ARC";
  verified.result = "verified";
  verified.readBack = "equal";
  // The other outcomes, on a block no decoder knows.
  WriteRow small = verified;
  small.address = 0x5678;
  small.before = {0x01, 0x02};
  small.written = {0x03, 0x04};
  small.archive.clear();
  WriteRow acknowledged = small, failed = small, failedDiffers = small, writtenDiffers = small, interrupted = small;
  acknowledged.readBack = "";
  failed.result = "no reply";
  failed.readBack = "";
  failedDiffers.result = "no reply";
  failedDiffers.readBack = "differs";
  writtenDiffers.readBack = "differs";
  interrupted.result.reset();
  one.writes = {verified, acknowledged, failed, failedDiffers, writtenDiffers, interrupted};
  one.keyings = {{0, 7, "2026-12-24 14:06:00", "2026-12-24 14:06:02", 2400}, {0, 7, "2026-12-24 14:07:00", "", -1}};
  one.archives = {{7, "2026-12-24 14:05:00", "/srv/vx/527H041902_B62B_20261224_140500.ARC",
                   "9b41349322f94c097777f575ab2dc8a80d40a396ca731cf26aec520f3f25e5c1", kRadioLowPortBlock}};
  one.restores = {{7, "2026-12-24 14:10:00", "/srv/vx/527H041902_B62B_20261201_090000.ARC",
                   "6c14c0c2c7807a26fc67e48fe2d33424c3fef7b9580377d2b892f30520769727", "verified", kRadioLowPortBlock}};
  one.mismatches = {{7, "2026-12-24 14:00:04", 0xB6A0, FilledBytes(35, 0x30), 0x9F}};
  AlignmentRow low = LowPortAlignment();
  low.keyedS = 1.6;
  AlignmentRow stored = low;
  stored.name = "receive signal strength";
  stored.unit = "counts";
  stored.target = 0;
  stored.tolerance = 0;
  stored.asFoundValue = 120;
  stored.asLeftValue = 121;
  stored.asFoundMeasured.reset();
  stored.asLeftMeasured = 120;
  stored.passed = false;
  stored.outcome = "reading plus one stored";
  stored.calibrationDue = "2027-03-31";
  stored.keyedS = 0;
  stored.steps = {{1, 121, 120, 0}};
  one.alignments = {low, stored};
  for (const auto& [name, measured, passed] : {std::tuple{"bench test RF power 420.100 MHz", 4.61, true},
                                               std::tuple{"bench test RF power 450.100 MHz", 3.9, false}}) {
    AlignmentRow line;
    line.at = "2026-12-24 14:15:00";
    line.name = name;
    line.unit = "W";
    line.target = 4.75;
    line.tolerance = 0.75;
    line.asLeftMeasured = measured;
    line.passed = passed;
    line.outcome = passed ? "within the plan's limits" : "outside the plan's limits";
    line.instrument = low.instrument;
    one.alignments.push_back(line);
  }

  VisitRecord two;
  two.visit = one.visit;
  two.visit.id = 8;
  two.visit.softwareVersion = -1;
  two.visit.variant = -1;
  two.visit.started = "2026-12-25 08:00:00";
  two.visit.ended = "";
  two.reads = {{8, "2026-12-25 08:00:01", 0x1234, FilledBytes(43, 0), true}};
  return {one, two};
}
