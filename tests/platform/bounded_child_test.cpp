// Work run in a child within a bound: what ends by itself is told so, and
// what would wait for ever is ended at the bound.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>

#include "platform/posix/bounded_child.h"

namespace {

struct BoundCase {
  const char* name;
  int workMs;  // -1: for ever
  bool ended;
};

class BoundedChildTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(BoundedChildTest, EndsByItselfOrAtTheBound) {
  const BoundCase& c = GetParam();
  constexpr int kLimitMs = 500;
  const auto start = std::chrono::steady_clock::now();
  const bool ended = RunInChildWithin(kLimitMs, [&] {
    if (c.workMs < 0) {
      for (;;) pause();
    }
    usleep(static_cast<useconds_t>(c.workMs) * 1000);
  });
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(ended, c.ended);
  EXPECT_LT(ms, kLimitMs + 1500) << "waited well past the bound";
}

INSTANTIATE_TEST_SUITE_P(Works, BoundedChildTest,
                         ::testing::Values(BoundCase{"Quick", 0, true}, BoundCase{"WithinTheBound", 100, true},
                                           BoundCase{"ForEver", -1, false}),
                         [](const ::testing::TestParamInfo<BoundCase>& c) { return std::string(c.param.name); });

}  // namespace
