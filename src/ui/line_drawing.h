// The PC character codes of the frame and box lines, and a run of one code
// written as text output writes it.
#pragma once

#include <cstdint>
#include <string>

#include "screen/text_screen.h"

namespace box {
constexpr char kDoubleHorizontal = '\xCD';
constexpr char kDoubleVertical = '\xBA';
constexpr char kDoubleTopLeft = '\xC9';
constexpr char kDoubleTopRight = '\xBB';
constexpr char kDoubleTeeDown = '\xCB';
constexpr char kDoubleTeeUp = '\xCA';
constexpr char kDoubleTeeRight = '\xCC';
constexpr char kDoubleTeeLeft = '\xB9';
constexpr char kSingleHorizontal = '\xC4';
constexpr char kSingleVertical = '\xB3';
constexpr char kSingleTopLeft = '\xDA';
constexpr char kSingleTopRight = '\xBF';
constexpr char kSingleBottomLeft = '\xC0';
constexpr char kSingleBottomRight = '\xD9';
constexpr char kDoubleUpSingleRight = '\xD3';  // the work area's bottom-left corner
constexpr char kDoubleUpSingleLeft = '\xBD';   // the work area's bottom-right corner
}  // namespace box

// count copies of c at the cursor; nothing for a count below 1.
inline void WriteRun(char c, int count) {
  if (count > 0) WriteText(std::string(static_cast<size_t>(count), c));
}
