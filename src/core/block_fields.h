// What a write to the radio changed, field by field, as the screens name the
// fields: the band limits in MHz, the low-port modulation, the battery
// thresholds in volts, the signal strength setting, the serial number.
#pragma once

#include <cstdint>
#include <vector>

#include "record/record_report.h"

// The fields whose value differs between before and after (a block as the
// record keeps it, from address on, its checksum byte last or not); empty
// for a block the program does not know or a write that changed none.
std::vector<ChangedField> ChangedBlockFields(uint16_t address, const RecordBytes& before, const RecordBytes& after);
