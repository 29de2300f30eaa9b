// The screen frame, the function-key bars, the menu page of the menus, and
// the enter/leave pair by which every nested screen extends and restores the
// screen path and the key bar.
#pragma once

#include <array>

#include "base/text.h"
#include "files/configuration.h"
#include "ui/menu_bar_numbers.h"

constexpr int kMenuBarEntries = 60;
// Entry 1 is the key header; bar n (2..29) is entries n and n + 30. Index 0 is unused.
using MenuBarTable = std::array<BarText, kMenuBarEntries + 1>;
// Entry 0 is the menu title, entries 1..10 the lines for F1..F10.
using MenuPageTable = std::array<BarText, 11>;
using ScreenPathText = Text<255>;

struct MenuBarState {
  MenuBarTable MenuBars;
  // The titles of the screens entered so far, each with its own separator.
  ScreenPathText ScreenPath;
  // Set when a screen ended because of Escape, so that its callers end too.
  bool EscapePending = false;
};
extern MenuBarState gMenuState;
inline MenuBarTable& gMenuBars = gMenuState.MenuBars;
// The built-in bars loaded, an empty path, nothing pending.
void ResetMenuBarState();

// Every entry to BlankText, then the built-in bars.
void LoadMenuBars();
// Clears the current region, then draws the frame and the product title over
// the whole screen; leaves the whole screen selected.
void DrawScreenFrame();
// Draws bar n (1..30; others show blank label rows) in the key-bar rows.
void ShowMenuBar(MenuBarNumber n);
// Gives bar n (2..29) its two label rows; shown by the next ShowMenuBar(n).
void SetMenuBar(MenuBarNumber n, const BarText& row1, const BarText& row2);
// Draws the menu page in the work area (its title, an untitled one's
// placeholder, and the F1 help line over line 1), shows prompt 1, and reads
// one key in mode 7 into CurrentKey. The key is not checked.
void ShowMenuPage(MenuPageTable page);
// Starts a nested screen: saves the screen path in saved, appends title,
// shows the screen's bar, clears the status line and the work area, and sets
// CurrentKey to KeyNone.
void EnterScreen(PathText& saved, const LineText& title, MenuBarNumber bar);
// Ends a nested screen: shows the caller's bar, puts the saved path back,
// clears status and prompt lines and the work area. CurrentKey becomes
// KeyNone, or stays KeyLeave after Escape so that the caller ends as well.
void LeaveScreen(const PathText& saved, MenuBarNumber bar);
// Clears the work area, notes an Escape, and sets CurrentKey to KeyLeave.
void EndScreen();
// Shows the screen path (its last 39 characters) in the left panel.
void DrawScreenPath();
// Replaces the screen path, for a screen whose path changes in place (the
// main menu's own, a language changed); DrawScreenPath shows it.
void SetScreenPath(const ScreenPathText& path);
// Shows the identified radio's description and model number in the left panel.
void ShowModelLine();
