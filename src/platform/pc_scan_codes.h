// The PC keyboard's scan codes of the extended keys (a key read as 0, then
// its scan code): what the terminal's key decoder produces and what the
// program's key readers decode.
#pragma once

#include <cstdint>

namespace PcScan {
constexpr uint8_t kCtrlAt = 3;  // Ctrl-@ / Ctrl-Space: the PC's extended 3
constexpr uint8_t kEnterAlternate = 13;  // read as Enter by the line editor
constexpr uint8_t kShiftTab = 15;
constexpr uint8_t kEscapeAlternate = 27;  // read as Esc by the navigation keys
constexpr uint8_t kF1 = 59;  // F1..F10 = 59..68
constexpr uint8_t kF10 = 68;
constexpr uint8_t kHome = 71;
constexpr uint8_t kUp = 72;
constexpr uint8_t kPageUp = 73;
constexpr uint8_t kLeft = 75;
constexpr uint8_t kRight = 77;
constexpr uint8_t kEnd = 79;
constexpr uint8_t kDown = 80;
constexpr uint8_t kPageDown = 81;
constexpr uint8_t kInsert = 82;
constexpr uint8_t kDelete = 83;
constexpr uint8_t kShiftF1 = 84;  // Shift-F1..Shift-F10 = 84..93
constexpr uint8_t kShiftF10 = 93;
constexpr uint8_t kF11 = 133;
constexpr uint8_t kF12 = 134;
constexpr uint8_t kShiftF11 = 135;
constexpr uint8_t kShiftF12 = 136;
constexpr uint8_t kUpAlternate = 160;    // read as Up by the navigation keys
constexpr uint8_t kDownAlternate = 164;  // read as Down by the navigation keys
}  // namespace PcScan
