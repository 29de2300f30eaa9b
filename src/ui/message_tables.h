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

// The number of a status, prompt or popup message: entry N of its table.
// On the status and prompt lines 0 clears the line and -1 shows the texts the
// caller left (StatusLine1 ...); a number outside the table is the empty message.
enum StatusNumber : int { kStatusAsLeft = -1, kNoStatus = 0 };
enum PromptNumber : int { kPromptAsLeft = -1, kNoPrompt = 0 };
enum PopupNumber : int {};

constexpr int kStatusMessageCount = 69;   // numbered 1..69
constexpr int kPromptMessageCount = 65;   // numbered 1..65
constexpr int kPopupMessageCount = 81;    // numbered 0..80

// Entry n of a table, or the empty message for a number outside it (status
// and prompt 0 are the empty message).
TwoLineMessage StatusMessage(StatusNumber n);
TwoLineMessage PromptMessage(PromptNumber n);
PopupMessage PopupMessageText(PopupNumber n);
