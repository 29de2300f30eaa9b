// What the guardian process does once the program it watched is gone, in
// vx27 / vx29 and in vxlink alike: the radio left safe from the state the
// program last kept, through the devices the program held.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

class SerialPorts;

void RescueRadio(std::span<const uint8_t> state, std::unique_ptr<SerialPorts> ports);
