// The window's scale: the adults' stored choice, and the automatic one for screens from a
// laptop's to a classroom board's.
#include "ui/layout/window_scale.h"

#include <gtest/gtest.h>

#include "app/settings_store.h"
#include "ui/kiosk/kiosk_rules.h"

namespace lumiread {
namespace {

// At a desk, 4K grows to 150 at 597 mm and 200 at 1660 mm wide but stays 100 at 975 mm, which as a
// board reaches 300. A 160x90 mm full-HD screen gets 150 only as a board. A 4K board without size
// gets 300, and zero pixels stay 100.
TEST(WindowScaleTest, AutomaticForEachKindOfScreen) {
  const struct {
    const char* screen;
    ScreenFacts facts;
    bool board_surface;
    int percent;
  } cases[] = {
      {"laptop 1366 x 768", {{1366, 768}, 344, 194}, false, 100},
      {"the same as a board: no room to grow", {{1366, 768}, 344, 194}, true, 100},
      {"4K at 100 dpi at a desk", {{3840, 2160}, 975.4, 548.6}, false, 100},
      {"4K at 100 dpi as a board", {{3840, 2160}, 975.4, 548.6}, true, 300},
      {"27-inch 4K monitor", {{3840, 2160}, 597, 336}, false, 150},
      {"75-inch 4K board, by its width alone", {{3840, 2160}, 1660, 934}, false, 200},
      {"75-inch full-HD board", {{1920, 1080}, 1660, 934}, true, 100},
      {"full HD reporting its aspect only", {{1920, 1080}, 160, 90}, false, 100},
      {"the same as a board: as much as its room allows", {{1920, 1080}, 160, 90}, true, 150},
      {"no physical size", {{3840, 2160}, 0, 0}, true, 300},
      {"no screen known: nothing to grow into", {{0, 0}, 0, 0}, true, 100},
      {"a desktop set to twice its pixels", {{1920, 1080}, 597, 336}, false, 100},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AutomaticScalePercent(c.facts, c.board_surface), c.percent) << c.screen;
}

// An empty store reads as kAutomaticScale, resolved from the screen: 300 for this 4K board. The
// offered values are stored and used as given.
TEST(WindowScaleTest, TheStoredChoice) {
  SettingsStore user_config;
  const ScreenFacts board{{3840, 2160}, 975.4, 548.6};
  EXPECT_EQ(StoredScaleChoice(user_config), kAutomaticScale);
  EXPECT_EQ(ScalePercent(StoredScaleChoice(user_config), board, true), 300);
  for (const int choice : {100, 125, 150, 200, 300}) {
    StoreScaleChoice(user_config, choice);
    EXPECT_EQ(StoredScaleChoice(user_config), choice);
    EXPECT_EQ(ScalePercent(choice, board, true), choice);
  }
  // What the dialog does not offer counts as automatic, stored or read.
  StoreScaleChoice(user_config, 175);
  EXPECT_EQ(StoredScaleChoice(user_config), kAutomaticScale);
  // Each Parse reuses the same store, and every out-of-range or non-numeric value reads as
  // automatic.
  for (const char16_t* text : {u"window-scale=5000\r\n", u"window-scale=-1\r\n", u"window-scale=x\r\n"}) {
    user_config.Parse(text);
    EXPECT_EQ(StoredScaleChoice(user_config), kAutomaticScale);
  }
  // Passed in directly, 175 also counts as automatic, and this screen at a desk resolves to 100.
  EXPECT_EQ(ScalePercent(175, board, false), 100);
}

}  // namespace
}  // namespace lumiread
