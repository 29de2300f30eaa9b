// The radio's command opcodes (header byte 1 of a request) and the radio
// memory addresses the program uses. 16-bit values in radio memory are stored
// high byte first.
#pragma once

#include <cstdint>

constexpr uint16_t kStopOpcode = 0x21;    // "!"
constexpr uint16_t kResetOpcode = 0x23;   // "#"
constexpr uint16_t kSpeedOpcode = 0x2E;   // "."
constexpr uint16_t kTuneOpcode = 0x30;    // "0"
constexpr uint16_t kRxTestOpcode = 0x31;  // "1"
constexpr uint16_t kKeyOpcode = 0x4C;     // "L"
constexpr uint16_t kWriteXOpcode = 0x58;  // "X"
constexpr uint16_t kWriteOpcode = 0x59;   // "Y"
constexpr uint16_t kReadOpcode = 0x79;    // "y"

// Second data byte of the speed command.
constexpr uint8_t kSpeedLow = 0x33;
constexpr uint8_t kSpeedHigh = 0x30;

constexpr uint16_t kRadioIdentityBlock = 0xB600;  // 42 bytes; checksum at 0xB62A
constexpr uint16_t kRadioIdentityBlockSize = 42;
constexpr uint16_t kRadioSerialNumberSize = 10;
constexpr uint16_t kRadioVersionByte = 0xB60D;
constexpr uint16_t kRadioModelVariantByte = 0xB60E;
constexpr uint16_t kRadioLowPortBlock = 0xB62B;  // 60 bytes; checksum at 0xB666
constexpr uint16_t kRadioLowPortBlockSize = 60;
constexpr uint16_t kRadioChannelWords = 0xB653;     // + 2 x channel
constexpr uint16_t kRadioBandVariantByte = 0xB667;  // also the start of the band-limit block
constexpr uint16_t kRadioBandLimitBlockSize = 44;   // checksum at 0xB693
constexpr uint16_t kRadioBaseFrequency = 0xB669;
constexpr uint16_t kRadioAuxPointer = 0xB68B;
constexpr uint16_t kRadioBatteryBlockPointer = 0xB691;
constexpr uint16_t kRadioControlBlockPointer = 0xFF95;
