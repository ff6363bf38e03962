/*
 * Level 3 is 100 percent and zoom rises from level 1 to 2 and from 4 to 5, while level 0 also
 * gives 100; StoredFontLevel gives 3 for a missing or out-of-range font-level.
 */
#include "ui/layout/font_zoom.h"

#include <gtest/gtest.h>

#include "app/settings_store.h"

namespace lumiread {
namespace {

TEST(FontZoomTest, LevelsAndTheStoredLevel) {
  EXPECT_EQ(FontZoomPercent(3), 100);
  EXPECT_LT(FontZoomPercent(1), FontZoomPercent(2));
  EXPECT_LT(FontZoomPercent(4), FontZoomPercent(5));
  EXPECT_EQ(FontZoomPercent(0), 100);
  SettingsStore user_config;
  EXPECT_EQ(StoredFontLevel(user_config), 3);
  user_config.Parse(u"font-level=9\r\n");
  EXPECT_EQ(StoredFontLevel(user_config), 3);
  user_config.Parse(u"font-level=5\r\n");
  EXPECT_EQ(StoredFontLevel(user_config), 5);
}

}  // namespace
}  // namespace lumiread
