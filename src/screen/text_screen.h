// Text output inside numbered screen regions, with the colour attribute of
// the next output. Everything goes to the platform's video grid one cell at a
// time, as the video BIOS did; none of these operations fails.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/text.h"

// A rectangle of the 80 x 25 screen, 0-based, corners inclusive. Only the low
// byte of each value takes part in cursor arithmetic.
struct Region {
  uint16_t Left = 0, Top = 0, Right = 79, Bottom = 24;
  bool operator==(const Region&) const = default;
};

// The numbered presets of SelectRegion.
enum RegionNumber : int {
  StatusRegion = 1,     // status line, right panel
  PromptRegion = 2,     // prompt line, right panel
  ModelLineRegion = 3,  // left panel: model line, bus progress texts
  PathRegion = 4,       // left panel: screen path, print progress
  KeyBarRegion = 8,     // function-key bar
  WorkRegion = 9,       // work area
  WholeScreenRegion = 10,
};

struct TextScreenState {
  Region CurrentRegion;
  uint8_t CurrentAttribute = 0x07;
  // The attribute of the general console output: set by SetColors together
  // with CurrentAttribute, but not by code that puts CurrentAttribute back.
  uint8_t ConsoleAttribute = 0x07;
  // A blanking that waits for its time (ClearRegionLater).
  bool ClearWaiting = false;
  Region WaitingClear;
  uint8_t WaitingClearAttribute = 0x07;
  uint64_t WaitingClearDueMs = 0;
};
extern TextScreenState gTextScreen;
// Whole screen, light grey on black.
void ResetTextScreenState();

// Selects preset n and homes the cursor; a number without a preset changes nothing.
void SelectRegion(RegionNumber n);
// 1-based corners; the cursor stays where it is.
void SetRegionCorners(int left, int top, int right, int bottom);
// Makes a region saved from CurrentRegion current again; the cursor stays.
void RestoreRegion(const Region& region);

// Foreground 0..31 (16..31 blink), background 0..7.
void SetColors(int foreground, int background);
void SetColorsReverse();
void SetColorsNormal();
void SetColorsHighlight();
// Puts back a CurrentAttribute saved before drawing in other colours; the
// console attribute stays (SetColors sets both).
void RestoreAttribute(uint8_t attribute);
// Puts back both attributes as found in a state saved earlier (by an
// interruption that draws over whatever was going on).
void RestoreAttributes(const TextScreenState& found);

// Writes at most the first 80 characters at the cursor, every byte as its
// glyph, wrapping at the region's right edge and scrolling at its bottom.
void WriteText(std::string_view text);
template <size_t N>
void WriteText(const Text<N>& text) { WriteText(text.view()); }
// WriteText, then the start of the region's next line (scrolling at the bottom).
void WriteTextLine(std::string_view text);
template <size_t N>
void WriteTextLine(const Text<N>& text) { WriteTextLine(text.view()); }
// Writes up to, not including, the first character 0 or 10; no 80-character cut.
void WriteZText(const char* text);
// The general console output: the text as WriteText shows it, in the console
// attribute, then the cursor to the start of the next screen line (the screen
// scrolls when that was the last line).
void WriteConsoleLine(std::string_view text);
template <size_t N>
void WriteConsoleLine(const Text<N>& text) { WriteConsoleLine(text.view()); }
// Fills the region's bottom-right cell without scrolling; the cursor stays there.
void WriteCornerChar(char c);

// Blanks the region in the CurrentAttribute and homes the cursor.
void ClearRegion();
// Blanks preset region n in attribute once the platform's clock reaches dueMs,
// without waiting for it: the key waits do it when its time has come
// (keyboard.h). One waits at a time; a new one replaces it.
void ClearRegionLater(RegionNumber n, uint8_t attribute, uint64_t dueMs);
// Drops the waiting blanking (its region is being drawn anew).
void CancelRegionClear();
// Does the waiting blanking if its time has come, leaving the region, the
// cursor and the attribute as they are. Returns the milliseconds until it is
// due, or -1 when none waits.
int64_t RunRegionClearWhenDue();
// 1-based in the region; not clipped (a cell off the screen is simply not drawn).
void MoveCursor(int x, int y);
// Absolute, 0-based.
void ReadCursor(int& row, int& col);

// The screen border takes the background colour of the CurrentAttribute.
void SetBorderColor();
bool IsMonochrome();
void SetCursorVisible(bool visible);
// The default drive, 0 for A, 1 for B ...: files live in the current
// directory, which the program reports as drive C.
uint8_t CurrentDrive();
