/*
 * Checks ScaleForDpi, which turns a count of 96-dpi design pixels into pixels at the given DPI,
 * rounding halves away from zero: 1 at 144 is 1.5 and gives 2, while -7 at 240 is -17.5 and gives
 * -18.
 */
#include "platform/gdi/Dpi.h"

#include <gtest/gtest.h>

namespace {

TEST(DpiTest, DesignPixelsRoundHalfUpAwayFromZero) {
  const struct {
    int n, dpi, expected;
  } cases[] = {
      {0, 192, 0},   {1, 96, 1},    {-1, 96, -1},  {1, 192, 2},   {-1, 192, -2},
      {1, 144, 2},   {-1, 144, -2},  // 1.5 rounds away from zero
      {3, 120, 4},   {-3, 120, -4},  // 3.75 rounds to 4
      {5, 131, 7},   {1, 47, 0},     // 6.82 -> 7; 0.49 -> 0
      {100, 96, 100}, {-7, 240, -18},  // -17.5 -> -18
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plat::gdi::ScaleForDpi(c.n, c.dpi), c.expected) << c.n << " at " << c.dpi;
  }
}

}  // namespace
