// Where the second alignment block keeps the values the battery threshold
// and signal strength screens set (offsets from the block's start).
#pragma once

// Nickel-cadmium receive and transmit, alkaline receive and transmit.
constexpr int kNicadRxThreshold = 0x16, kNicadTxThreshold = 0x17;
constexpr int kAlkalineRxThreshold = 0x18, kAlkalineTxThreshold = 0x19;
// The receive signal strength setting.
constexpr int kSignalStrengthSetting = 0x1B;
