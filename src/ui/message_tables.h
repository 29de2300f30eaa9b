// The numbered texts of the status line, the prompt line and the popup boxes.
#pragma once

#include <array>
#include <string_view>

// The two lines of a status or prompt message; most second lines are empty.
struct TwoLineMessage {
  std::string_view Line1, Line2;
};

// The four lines of a popup message; lines it does not need are empty.
struct PopupMessage {
  std::array<std::string_view, 4> Lines;
};

constexpr int kStatusMessageCount = 69;   // numbered 1..69
constexpr int kPromptMessageCount = 65;   // numbered 1..65
constexpr int kPopupMessageCount = 81;    // numbered 0..80

// Indexed by message number; entry 0 of the status and prompt tables is the
// empty message.
extern const std::array<TwoLineMessage, kStatusMessageCount + 1> StatusMessageTable;
extern const std::array<TwoLineMessage, kPromptMessageCount + 1> PromptMessageTable;
extern const std::array<PopupMessage, kPopupMessageCount> PopupMessageTable;

// Entry n of a table, or the empty message for a number outside it.
TwoLineMessage StatusMessage(int n);
TwoLineMessage PromptMessage(int n);
PopupMessage PopupMessageText(int n);
