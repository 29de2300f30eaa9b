// The eight colour numbers all drawing reads at the moment it draws, in the
// order the configuration file stores them.
#pragma once

#include <cstdint>

struct ColorScheme {
  uint8_t StatusColor;
  uint8_t AccentColor;
  uint8_t NormalColor;
  uint8_t LabelColor;
  uint8_t PromptColor;
  uint8_t HighlightColor;
  uint8_t FrameColor;
  uint8_t BackgroundColor;
  bool operator==(const ColorScheme&) const = default;
};

constexpr ColorScheme kColourScheme = {15, 12, 14, 11, 15, 15, 15, 1};
constexpr ColorScheme kMonochromeScheme = {7, 12, 7, 15, 15, 15, 15, 0};

// The scheme in force; the configuration file and COLOR CONFIG change it.
extern ColorScheme gColors;
void ResetColorState();

void UseColorScheme(const ColorScheme& scheme);
// Colour item (0..7, in the order above) of the scheme in force, and setting it.
uint8_t SchemeColour(int item);
void SetSchemeColour(int item, uint8_t value);
