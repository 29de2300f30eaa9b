#include "radiolink/link_reporter.h"

#include <gtest/gtest.h>

#include "radiolink/radio_blocks.h"

namespace {

// With nobody to ask, no block is written over: the safe answer is the one
// given.
TEST(SilentLinkReporter, AnswersQuitWhereItIsOfferedAndContinueWhereItIsNot) {
  LinkReporter* before = SetLinkReporter(nullptr);
  EXPECT_EQ(LinkReport().Ask({Question::WriteOverApartBlock}), Answer::Quit);
  EXPECT_EQ(LinkReport().Ask({Question::OtherRadio}), Answer::Continue);
  EXPECT_FALSE(ConfirmWriteOverApartBlock());
  SetLinkReporter(before);
}

}  // namespace
