// What the low-port block holds where, and how the radio is made ready to
// be keyed for the low-port modulation: shared by the screen and the
// automatic alignment.
#pragma once

constexpr int kLowPortLowerLimit1 = 0x12;
constexpr int kLowPortLowerLimit2 = 0x13;
constexpr int kLowPortValueOffset = 0x1D;
constexpr int kLowPortChecksumOffset = 0x3B;
constexpr int kLowPortMaximum = 31;

// Modulation flag cleared, the test channel (channel) in use, the scratch
// channel's two bytes for this alignment, and the modulation mode bits;
// stops at the first step that fails. showTransmitterLine: the radio keyed
// or de-keyed as the screen asks, and reported (the transmitter line). True
// when every step went through.
bool PrepareLowPortKeying(bool showTransmitterLine, int channel);
