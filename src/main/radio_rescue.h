// What the guardian process does once the program it watched is gone, in
// vx27 / vx29 and in vxlink alike: the radio left safe from the state the
// program last kept, through the devices the program held; then the test
// set, within a bound of its own, so that a test set that hangs can neither
// delay the radio nor keep the guardian.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

class SerialPorts;

void RescueRadio(std::span<const uint8_t> state, std::span<const uint8_t> testSet, std::unique_ptr<SerialPorts> ports);
