/*
 * Runs byte strings through TerminalText: printable ASCII and well-formed UTF-8 must come back
 * unchanged, while control bytes, C1 controls and malformed UTF-8 turn into question marks.
 */
#include "base/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char* name;
  // A std::string because the Nul case holds a zero byte, where a plain pointer would end the
  // text.
  std::string text;
  std::string shown;
};

class TerminalTextTest : public testing::TestWithParam<Case> {};

TEST_P(TerminalTextTest, KeepsLettersAndReplacesWhatATerminalCouldObey) {
  EXPECT_EQ(TerminalText(GetParam().text), GetParam().shown);
}

// Some literals are split because a hex escape takes in every hex digit after it: "\x7f" "b"
// unsplit would read as 7FB.
INSTANTIATE_TEST_SUITE_P(
    Texts, TerminalTextTest,
    testing::Values(Case{"Ascii", "/dev/ttyUSB0 ~!", "/dev/ttyUSB0 ~!"},
                    Case{"Escape", "x\x1b]0;title\x07y", "x?]0;title?y"},
                    Case{"Delete", "a\x7f" "b", "a?b"},
                    Case{"Newline", "a\nb\r", "a?b?"},
                    Case{"RawC1", "a\x9b" "2J\x9d" "0", "a?2J?0"},
                    Case{"Utf8C1", "a\xc2\x9b" "2J\xc2\x85", "a??2J??"},
                    Case{"Utf8Letters", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9d\x84\x9e \xc2\xa0",
                         "caf\xc3\xa9 \xe2\x82\xac \xf0\x9d\x84\x9e \xc2\xa0"},
                    Case{"Overlong", "\xc0\xaf\xe0\x80\xaf", "?????"},
                    Case{"OverlongC1", "\xe0\x82\x9b", "???"},
                    Case{"Surrogate", "\xed\xa0\x80", "???"},
                    Case{"PastUnicode", "\xf4\x90\x80\x80", "????"},
                    Case{"CutShort", "ok\xe2\x82", "ok??"},
                    Case{"LoneContinuation", "\x80\xbf", "??"},
                    Case{"Nul", std::string("a\0b", 3), "a?b"}),
    [](const testing::TestParamInfo<Case>& c) { return std::string(c.param.name); });

}  // namespace
