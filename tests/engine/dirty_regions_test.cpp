// The places of a kept frame to draw again.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/dirty_regions.h"

namespace fw::engine::render {
namespace {

// SDL_Rect is a plain C struct without a comparison operator, so the fields are compared one by
// one.
bool Same(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

TEST(DirtyRegionsTest, RegionsAreCutToTheFrameAndJoinedWhereTheyOverlap) {
  struct Row {
    const char* what;
    std::vector<SDL_Rect> added;
    std::vector<SDL_Rect> want;
  };
  // Rectangles that only share an edge have no pixel in common and stay apart. In the third-region
  // row the last one spans 5 to 35 and overlaps both earlier ones, so all three end up as one from
  // 0 to 40.
  const Row rows[] = {
      {"apart", {{0, 0, 10, 10}, {20, 0, 10, 10}}, {{0, 0, 10, 10}, {20, 0, 10, 10}}},
      {"side by side, not overlapping", {{0, 0, 10, 10}, {10, 0, 10, 10}}, {{0, 0, 10, 10}, {10, 0, 10, 10}}},
      {"overlapping", {{0, 0, 10, 10}, {5, 5, 10, 10}}, {{0, 0, 15, 15}}},
      {"a join that reaches a third", {{0, 0, 10, 10}, {30, 30, 10, 10}, {5, 5, 30, 30}}, {{0, 0, 40, 40}}},
      {"cut by the frame", {{-5, 90, 20, 20}}, {{0, 90, 15, 10}}},
      {"outside or empty", {{100, 0, 10, 10}, {3, 3, 0, 5}}, {}},
  };
  for (const Row& r : rows) {
    DirtyRegions d({0, 0, 100, 100});
    for (const SDL_Rect& a : r.added) d.Add(a);
    ASSERT_EQ(d.rects().size(), r.want.size()) << r.what;
    for (size_t i = 0; i < r.want.size(); ++i) EXPECT_TRUE(Same(d.rects()[i], r.want[i])) << r.what << " #" << i;
  }
}

TEST(DirtyRegionsTest, CoverGrowsOnlyTheRegionsTheWholeTouches) {
  DirtyRegions d({0, 0, 100, 100});
  d.Add({0, 0, 10, 10});
  d.Add({50, 50, 10, 10});
  EXPECT_FALSE(d.Cover({20, 20, 5, 5}));  // touches neither
  EXPECT_FALSE(d.Cover({2, 2, 4, 4}));    // already inside
  // The area reaches 85 across and 115 down. Joined with the second region it would span 50 to 85
  // and 50 to 115, and the frame cuts the latter at 100, leaving 35 by 50.
  EXPECT_TRUE(d.Cover({55, 55, 30, 60}));
  ASSERT_EQ(d.rects().size(), 2u);
  EXPECT_TRUE(Same(d.rects()[1], {50, 50, 35, 50}));  // grown to the frame's edge, no further
  EXPECT_EQ(d.Area(), 100 + 35 * 50);
}

TEST(DirtyRegionsTest, ManySmallRegionsBecomeOneAroundThemAll) {
  DirtyRegions d({0, 0, 1000, 1000});
  // This adds one region more than kMostRegions. The gaps of 15 pixels keep them from overlapping,
  // so it is their number that forces the join. The expected width holds while kMostRegions is at
  // most 49, as the frame is 1000 wide.
  for (size_t i = 0; i <= DirtyRegions::kMostRegions; ++i) d.Add({static_cast<int>(i) * 20, 7, 5, 5});
  ASSERT_EQ(d.rects().size(), 1u);
  EXPECT_TRUE(Same(d.rects()[0], {0, 7, static_cast<int>(DirtyRegions::kMostRegions) * 20 + 5, 5}));
}

}  // namespace
}  // namespace fw::engine::render
