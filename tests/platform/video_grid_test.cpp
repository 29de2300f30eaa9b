/*
 * Checks that scrolling a region up carries characters along with their attributes and blanks the
 * freed row, and that out-of-range coordinates are tolerated.
 */
#include <gtest/gtest.h>

#include "platform/video_grid.h"

TEST(VideoGrid, ScrollUpMovesLinesAndFillsWithAttribute) {
  VideoGrid g;
  g.Put(3, 5, 'A', 0x1E);
  g.Put(4, 5, 'B', 0x1E);
  g.ScrollUp(3, 2, 4, 10, 1, 0x70);
  EXPECT_EQ(g.Get(3, 5), (Cell{'B', 0x1E}));
  EXPECT_EQ(g.Get(4, 5), (Cell{' ', 0x70}));
}

TEST(VideoGrid, OutsideTheGridIsHarmless) {
  VideoGrid g;
  g.Put(25, 0, 'X', 7);
  g.Put(0, 80, 'X', 7);
  EXPECT_EQ(g.Get(-1, 0), Cell{});
}
