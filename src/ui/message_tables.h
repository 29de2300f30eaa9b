// The numbered texts of the status line, the prompt line and the popup boxes,
// in the configuration's language (po/*.po: status.N.L, prompt.N.L, popup.N.L).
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

// Entry n of a table, or the empty message for a number outside it (status
// and prompt 0 are the empty message).
TwoLineMessage StatusMessage(int n);
TwoLineMessage PromptMessage(int n);
PopupMessage PopupMessageText(int n);
