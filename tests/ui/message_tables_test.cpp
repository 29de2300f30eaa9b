/*
 * Checks the fixed tables of status, prompt and popup messages through their lookup functions,
 * without a screen. The tests look at the tables from four sides: entries sit at their own
 * numbers, texts fit the areas they are shown in, chosen messages read word for word, and numbers
 * outside a table give empty texts. The lookups take a number type of their own for each table, so
 * a status number cannot be passed for a prompt.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/message_tables.h"

namespace {

// Placeholder entries carry their own number: a shifted table shows at once.
TEST(MessageTables, PlaceholderEntriesSitAtTheirNumbers) {
  int placeholders = 0;
  for (int n = 1; n <= kStatusMessageCount; ++n) {
    const std::string_view text = StatusMessage(StatusNumber{n}).Line1;
    // Entries with real text are passed over; only those that spell out a number can show whether
    // the table has shifted.
    if (text.starts_with("Status ")) {
      EXPECT_EQ(text, "Status " + std::to_string(n));
      ++placeholders;
    }
  }
  for (int n = 1; n <= kPromptMessageCount; ++n) {
    const std::string_view text = PromptMessage(PromptNumber{n}).Line1;
    if (text.starts_with(" Message ")) {
      EXPECT_EQ(text, " Message " + std::to_string(n));
      ++placeholders;
    }
  }
  // Keeps the test from passing without a check, which would happen if the placeholder wording
  // changed and no entry matched.
  EXPECT_GT(placeholders, 20);
}

TEST(MessageTables, TextsFitTheirAreas) {
  // Starts at 0, which is a legal number with an empty message.
  for (int n = 0; n <= kStatusMessageCount; ++n) {
    EXPECT_LE(StatusMessage(StatusNumber{n}).Line1.size(), 38u) << n;
    EXPECT_LE(StatusMessage(StatusNumber{n}).Line2.size(), 38u) << n;
  }
  for (int n = 0; n <= kPromptMessageCount; ++n) {
    EXPECT_LE(PromptMessage(PromptNumber{n}).Line1.size(), 38u) << n;
    EXPECT_LE(PromptMessage(PromptNumber{n}).Line2.size(), 38u) << n;
  }
  for (int n = 0; n < kPopupMessageCount; ++n) {
    // Forty characters is the inside width of the popup box, against 38 for the status and prompt
    // areas.
    for (std::string_view line : PopupMessageText(PopupNumber{n}).Lines) EXPECT_LE(line.size(), 40u) << n;
  }
}

// The messages the resident program itself shows.
TEST(MessageTables, ResidentMessages) {
  struct Case {
    TwoLineMessage got;
    std::string_view line1, line2;
  };
  // Status 69 and prompt 65 are the last entries of their tables, so they also catch a table that
  // is one too short.
  for (const Case& c : {
           Case{StatusMessage(StatusNumber{1}), "Accessing Serial Bus.", ""},
           Case{StatusMessage(StatusNumber{2}), "Please Wait.", ""},
           Case{StatusMessage(StatusNumber{7}), "Key Not Defined.  See Menu Below.", ""},
           Case{StatusMessage(StatusNumber{12}), "Adjustment At MINIMUM Value.", ""},
           Case{StatusMessage(StatusNumber{13}), "Adjustment At MAXIMUM Value.", ""},
           Case{StatusMessage(StatusNumber{24}), "No HELP Available.", ""},
           Case{StatusMessage(StatusNumber{43}), "Printer Not Ready.", ""},
           Case{StatusMessage(StatusNumber{69}), "Status 69", ""},
           Case{PromptMessage(PromptNumber{1}), "Select Function Key F1 - F10.", ""},
           Case{PromptMessage(PromptNumber{29}), "Press F2 To Retry Or", " Press F10 To Abort."},
           Case{PromptMessage(PromptNumber{33}), "Use PgUp / PgDn To View Help.", " Press F10 To Return To Menu."},
           Case{PromptMessage(PromptNumber{55}), "Enter Phone Number (16 Digit Max).", " Use \"P\" For Pause.  Ex:  9P5551234"},
           Case{PromptMessage(PromptNumber{65}), " Message 65", ""},
       }) {
    EXPECT_EQ(c.got.Line1, c.line1);
    EXPECT_EQ(c.got.Line2, c.line2);
  }
}

TEST(MessageTables, PopupEntriesKeepEmptyMiddleLines) {
  const PopupMessage timeout = PopupMessageText(PopupNumber{39});
  EXPECT_EQ(timeout.Lines[0], "Time Out Timer Expired.");
  EXPECT_EQ(timeout.Lines[1], "");
  EXPECT_EQ(timeout.Lines[2], "Radio Dekeyed,");
  EXPECT_EQ(timeout.Lines[3], "");
  const PopupMessage cloning = PopupMessageText(PopupNumber{67});
  // The text stops in the middle of a word because it is exactly 40 characters long, the most a
  // popup line may hold.
  EXPECT_EQ(cloning.Lines[1], "A serial number comparison indicates tha");
  EXPECT_EQ(PopupMessageText(PopupNumber{80}).Lines[2], "original values will be reset.");
}

TEST(MessageTables, NumbersOutsideTheTablesGiveEmptyMessages) {
  for (int n : {-5, -1, 0, 70, 1000}) {
    EXPECT_TRUE(StatusMessage(StatusNumber{n}).Line1.empty()) << n;
  }
  for (int n : {-1, 0, 66, 30000}) {
    EXPECT_TRUE(PromptMessage(PromptNumber{n}).Line1.empty()) << n;
  }
  // 8, 9 and 10 lie inside the table but have no text; 81 is the first number past its end.
  for (int n : {-1, 8, 9, 10, 81, 500}) {
    for (std::string_view line : PopupMessageText(PopupNumber{n}).Lines) EXPECT_TRUE(line.empty()) << n;
  }
}

}  // namespace
