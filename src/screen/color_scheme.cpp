/*
 * Holds the scheme in force, replaced whole or one colour at a time by item number.
 */
#include "screen/color_scheme.h"

ColorScheme gColors = kColourScheme;

void ResetColorState() { gColors = kColourScheme; }

void UseColorScheme(const ColorScheme& scheme) { gColors = scheme; }

namespace {

// The table is indexed unchecked, so item must be 0..7: 0 gives StatusColor, 7 BackgroundColor.
uint8_t& ItemOf(ColorScheme& scheme, int item) {
  uint8_t* const items[] = {&scheme.StatusColor, &scheme.AccentColor,    &scheme.NormalColor, &scheme.LabelColor,
                            &scheme.PromptColor, &scheme.HighlightColor, &scheme.FrameColor,  &scheme.BackgroundColor};
  return *items[item];
}

}  // namespace

uint8_t SchemeColour(int item) { return ItemOf(gColors, item); }

void SetSchemeColour(int item, uint8_t value) { ItemOf(gColors, item) = value; }
