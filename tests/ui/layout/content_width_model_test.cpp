/*
 * Checks ContentWidthModel, which picks the contents pane's mode (hidden, normal, wide or free)
 * and width from a book's keys and the frame size. Book parses the keys into a SettingsStore and
 * builds the model, which starts hidden; widths mean something only after OnFrameSize. OnUserWidth
 * is a drag that may snap, hide or switch the mode. CycleMode, ToggleMode and ApplyPageRequest are
 * commands that end the drag. ReadContentMarks copies the model's state into the menu's marks.
 */
#include "ui/layout/content_width_model.h"

#include <gtest/gtest.h>

#include <climits>

#include "app/settings_store.h"

namespace lumiread {
namespace {

ContentWidthModel Book(std::u16string_view info) {
  SettingsStore store;
  store.Parse(info);
  return ContentWidthModelFromBook(store);
}

// A book with both the normal and the wide mode in a 1280 x 720 client area: normal 360
// (1280 - 4 * 720 / 3 = 320, raised), wide 768.
ContentWidthModel NormalAndWide(int mode) {
  ContentWidthModel model = Book(u"page-prop-x=4\r\npage-prop-y=3\r\nwide-content=60\r\n");
  model.OnFrameSize(1280, 720);
  model.SetMode(mode);
  return model;
}

// A positive page-prop-y allows normal and a positive wide-content allows wide; free is allowed
// only when neither is, and hidden is allowed unless no-hide-content is "true" or "1".
TEST(ContentWidthModelTest, BookKeysDecideTheAllowedModes) {
  struct Case {
    std::u16string_view info;
    int allowed;
  } cases[] = {
      {u"", kContentHidden | kContentFree},
      {u"page-prop-y=3\r\n", kContentHidden | kContentNormal},
      {u"wide-content=60\r\n", kContentHidden | kContentWide},
      {u"page-prop-y=3\r\nwide-content=60\r\n", kContentHidden | kContentNormal | kContentWide},
      {u"no-hide-content=true\r\n", kContentFree},
      {u"page-prop-y=3\r\nwide-content=60\r\nno-hide-content=1\r\n", kContentNormal | kContentWide},
      // Negative proportions count as not set.
      {u"page-prop-y=-3\r\nwide-content=-60\r\n", kContentHidden | kContentFree},
  };
  for (const Case& c : cases) {
    ContentWidthModel model = Book(c.info);
    EXPECT_EQ(model.allowed(), c.allowed) << std::string(c.info.begin(), c.info.end());
    // The model starts hidden even when the book does not allow hiding.
    EXPECT_EQ(model.mode(), kContentHidden);
  }
}

// The cycle runs hidden, normal, wide and back over the allowed modes only, or hidden and free; a
// mode that is not allowed, such as normal in a free-only book, moves on to the next allowed one,
// and a single allowed mode leads to itself.
TEST(ContentWidthModelTest, NextModeCyclesThroughTheAllowedModes) {
  struct Case {
    std::u16string_view info;
    int from;
    int next;
  } cases[] = {
      {u"", kContentHidden, kContentFree},
      {u"", kContentFree, kContentHidden},
      {u"", kContentNormal, kContentFree},
      {u"page-prop-y=3\r\nwide-content=60\r\n", kContentHidden, kContentNormal},
      {u"page-prop-y=3\r\nwide-content=60\r\n", kContentNormal, kContentWide},
      {u"page-prop-y=3\r\nwide-content=60\r\n", kContentWide, kContentHidden},
      {u"page-prop-y=3\r\nwide-content=60\r\nno-hide-content=1\r\n", kContentWide, kContentNormal},
      {u"no-hide-content=1\r\n", kContentFree, kContentFree},
      // No mode bit at all never matches: hidden.
      {u"page-prop-y=3\r\n", 0, kContentHidden},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Book(c.info).NextMode(c.from), c.next) << std::string(c.info.begin(), c.info.end()) << c.from;
  }
}

// Normal is the width less page-prop-x × height / page-prop-y, raised to 360: 1920 − 4 × 720 / 3 =
// 960. Wide is wide-content percent of the width, also raised to 360: 20 % of 1280 = 256 becomes
// 360.
TEST(ContentWidthModelTest, FrameSizeSetsNormalAndWideWidthsWithTheMinimum) {
  struct Case {
    std::u16string_view info;
    int cx, cy;
    int normal, wide;
  } cases[] = {
      {u"page-prop-x=4\r\npage-prop-y=3\r\n", 1280, 720, 360, 720},  // 320 raised to 360
      {u"page-prop-x=4\r\npage-prop-y=3\r\n", 1920, 720, 960, 720},
      {u"page-prop-y=3\r\n", 1000, 700, 1000, 720},
      {u"wide-content=60\r\n", 1280, 720, 360, 768},
      {u"wide-content=20\r\n", 1280, 720, 360, 360},
      // Huge book values neither overflow nor give a negative width.
      {u"page-prop-x=2147483647\r\npage-prop-y=1\r\nwide-content=2147483647\r\n", 1280, 720, 360, INT_MAX},
  };
  for (const Case& c : cases) {
    ContentWidthModel model = Book(c.info);
    // In the last row INT_MAX × 720 / 1 would overflow; the normal width still comes out at 360
    // and the wide width at INT_MAX.
    model.OnFrameSize(c.cx, c.cy);
    EXPECT_EQ(model.normal_width(), c.normal) << std::string(c.info.begin(), c.info.end());
    EXPECT_EQ(model.wide_width(), c.wide) << std::string(c.info.begin(), c.info.end());
  }
}

TEST(ContentWidthModelTest, FrameSizeAsksForLayoutOnlyWhenShownAndNotDragged) {
  ContentWidthModel model = NormalAndWide(kContentHidden);
  // The return value asks for a new layout: never while hidden, and never after a drag, which
  // keeps its own width through resizes.
  EXPECT_FALSE(model.OnFrameSize(1280, 720));
  model.SetMode(kContentNormal);
  EXPECT_TRUE(model.OnFrameSize(1280, 720));
  model.OnUserWidth(500);
  EXPECT_FALSE(model.OnFrameSize(1600, 900));
  EXPECT_EQ(model.EffectiveWidth(), 500);
}

// With a normal width of 360 and a wide width of 768, a drag below 360 / 8 = 45 hides the pane, a
// drag from 45 to 359 snaps to 360, and a drag from (360 + 768) / 2 = 564 up selects wide. A drag
// to exactly a mode's own width changes nothing, and a negative drag of a hidden pane keeps it
// hidden without counting as a drag.
TEST(ContentWidthModelTest, UserWidthSnapsHidesAndPicksTheNearestMode) {
  struct Case {
    int mode;
    int width;
    bool changed;
    int mode_after;
    bool dragged;
    int effective;
  } cases[] = {
      {kContentNormal, 360, false, kContentNormal, false, 360},  // the mode's own width
      {kContentWide, 768, false, kContentWide, false, 768},
      {kContentNormal, 44, true, kContentHidden, false, 0},  // below 360 / 8
      {kContentNormal, 45, true, kContentNormal, true, 360},
      {kContentNormal, 100, true, kContentNormal, true, 360},  // snaps to the minimum
      {kContentHidden, 100, true, kContentNormal, true, 360},  // the last free width
      {kContentNormal, 563, true, kContentNormal, true, 563},  // below (360 + 768) / 2
      {kContentNormal, 564, true, kContentWide, true, 564},
      {kContentHidden, -5, true, kContentHidden, false, 0},
  };
  for (const Case& c : cases) {
    ContentWidthModel model = NormalAndWide(c.mode);
    EXPECT_EQ(model.OnUserWidth(c.width), c.changed) << c.mode << " " << c.width;
    EXPECT_EQ(model.mode(), c.mode_after) << c.mode << " " << c.width;
    EXPECT_EQ(model.dragged(), c.dragged) << c.mode << " " << c.width;
    EXPECT_EQ(model.EffectiveWidth(), c.effective) << c.mode << " " << c.width;
  }
}

TEST(ContentWidthModelTest, DraggedWidthLastsUntilAContentCommand) {
  ContentWidthModel model = Book(u"");  // hidden and free only
  model.OnFrameSize(1280, 720);
  // In a free-only book a drag selects free and sets the free width.
  EXPECT_TRUE(model.OnUserWidth(500));
  EXPECT_EQ(model.mode(), kContentFree);
  EXPECT_EQ(model.EffectiveWidth(), 500);
  EXPECT_FALSE(model.OnFrameSize(1600, 900));
  EXPECT_EQ(model.EffectiveWidth(), 500);
  // A command ends the drag, but the free width of 500 survives and comes back with the free mode.
  model.CycleMode();
  EXPECT_FALSE(model.dragged());
  EXPECT_EQ(model.mode(), kContentHidden);
  EXPECT_EQ(model.EffectiveWidth(), 0);
  model.CycleMode();
  EXPECT_EQ(model.mode(), kContentFree);
  EXPECT_EQ(model.EffectiveWidth(), 500);  // the free width is kept
}

// Toggling the current mode goes back to normal, or to free when normal is not allowed; toggling
// another mode switches to it. When neither normal nor free is allowed, the mode becomes 0 and the
// width 0.
TEST(ContentWidthModelTest, ToggleReturnsToNormalOrFree) {
  struct Case {
    std::u16string_view info;
    int mode;
    int toggle;
    int mode_after;
  } cases[] = {
      {u"page-prop-y=3\r\nwide-content=60\r\n", kContentHidden, kContentHidden, kContentNormal},
      {u"", kContentHidden, kContentHidden, kContentFree},
      {u"page-prop-y=3\r\nwide-content=60\r\n", kContentWide, kContentWide, kContentNormal},
      {u"page-prop-y=3\r\nwide-content=60\r\n", kContentNormal, kContentWide, kContentWide},
      {u"page-prop-y=3\r\nwide-content=60\r\n", kContentNormal, kContentHidden, kContentHidden},
      // Neither normal nor free allowed: no mode, no width.
      {u"wide-content=60\r\n", kContentWide, kContentWide, 0},
  };
  for (const Case& c : cases) {
    ContentWidthModel model = Book(c.info);
    model.OnFrameSize(1280, 720);
    model.OnUserWidth(500);
    model.SetMode(c.mode);
    model.ToggleMode(c.toggle);
    EXPECT_EQ(model.mode(), c.mode_after) << std::string(c.info.begin(), c.info.end()) << c.mode;
    // Every toggle ends the drag made before it.
    EXPECT_FALSE(model.dragged());
    if (c.mode_after == 0) {
      EXPECT_EQ(model.EffectiveWidth(), 0);
    }
  }
}

TEST(ContentWidthModelTest, PageRequestsHideThenShowAndEndTheDrag) {
  ContentWidthModel model = NormalAndWide(kContentNormal);
  model.OnUserWidth(600);
  // A page request ends the drag, so hiding gives width 0 and not the dragged 600.
  model.ApplyPageRequest(kContentHidden);
  EXPECT_EQ(model.mode(), kContentHidden);
  EXPECT_EQ(model.EffectiveWidth(), 0);
  // A page asking both: hidden, then normal.
  model.ApplyPageRequest(kContentHidden);
  model.ApplyPageRequest(kContentNormal);
  EXPECT_EQ(model.mode(), kContentNormal);

  // A book that cannot hide the pane, or has no normal width, gets the next allowed mode.
  ContentWidthModel no_hide = Book(u"page-prop-y=3\r\nwide-content=60\r\nno-hide-content=1\r\n");
  // A request for a mode the book does not allow gives the next allowed mode instead: hidden leads
  // to normal, and normal in a free-only book leads to free.
  no_hide.ApplyPageRequest(kContentHidden);
  EXPECT_EQ(no_hide.mode(), kContentNormal);
  ContentWidthModel free_only = Book(u"");
  free_only.ApplyPageRequest(kContentNormal);
  EXPECT_EQ(free_only.mode(), kContentFree);
}

TEST(ContentWidthModelTest, ColumnDisappearsWithoutTheContentKey) {
  ContentWidthModel model = NormalAndWide(kContentWide);
  // With the key the column has the wide width and 0; without it, it has 0 and 30000 whatever the
  // mode.
  EXPECT_EQ(model.Column(true), (ContentColumn{768, 0}));
  EXPECT_EQ(model.Column(false), (ContentColumn{0, 30000}));
}

TEST(ContentWidthModelTest, MarksFollowTheMode) {
  ContentWidthModel model = NormalAndWide(kContentHidden);
  EXPECT_TRUE(model.HiddenChecked());
  EXPECT_FALSE(model.WideChecked());
  // Two steps from hidden reach wide: hidden, then normal, then wide.
  model.CycleMode();
  model.CycleMode();
  EXPECT_FALSE(model.HiddenChecked());
  EXPECT_TRUE(model.WideChecked());
}

TEST(ContentWidthModelTest, TheNextModesIndexNamesTheContentsItem) {
  // The index comes from the next mode: a hidden pane of a book with a normal width offers "show".
  ContentWidthModel model = NormalAndWide(kContentHidden);
  // The index of the next mode, normal, is 1.
  EXPECT_EQ(ContentWidthModel::ModeIndex(model.NextMode(model.mode())), 1);
}

TEST(ContentWidthModelTest, MenuMarksOfTheContents) {
  // Hidden at first, normal next; a book that forbids hiding.
  MenuMarks marks;
  ContentWidthModel content_width;
  content_width.Configure(0, 1, 0, false);
  ReadContentMarks(content_width, marks);
  EXPECT_TRUE(marks.content_hidden);
  EXPECT_FALSE(marks.content_wide);
  EXPECT_EQ(marks.next_content_index, 1);
  EXPECT_TRUE(marks.hidden_allowed);
  // After this reconfiguration the mode after normal has index 2 and hiding is no longer allowed.
  content_width.Configure(0, 1, 50, true);
  content_width.SetMode(kContentNormal);
  ReadContentMarks(content_width, marks);
  EXPECT_FALSE(marks.content_hidden);
  EXPECT_EQ(marks.next_content_index, 2);
  EXPECT_FALSE(marks.hidden_allowed);
  // The window's pane as it is shown wins over the mode: a book without a contents column
  // shows none in any mode, and a pane the window shows is not marked hidden.
  content_width.SetMode(kContentWide);
  ReadContentMarks(content_width, marks, false);
  EXPECT_TRUE(marks.content_hidden);
  EXPECT_FALSE(marks.content_wide);
  content_width.ToggleMode(kContentHidden);
  // The mode is now hidden, so the mark read next shows that the shown pane wins over the mode.
  ASSERT_EQ(content_width.mode(), kContentHidden);
  ReadContentMarks(content_width, marks, true);
  EXPECT_FALSE(marks.content_hidden);
}

}  // namespace
}  // namespace lumiread
