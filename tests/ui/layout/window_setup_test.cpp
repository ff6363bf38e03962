// What the window builds at creation and its deferred selections.
#include "ui/layout/window_setup.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "app/command_line.h"
#include "app/settings_store.h"
#include "ui/layout/window_timers.h"

namespace lumiread {
namespace {

// Parses the book text into a fresh store and puts a program name before the options, then decides
// the setup from both.
WindowSetup SetupFor(std::u16string_view info, std::u16string_view options) {
  SettingsStore book;
  book.Parse(info);
  return DecideWindowSetup(book, ParseCommandLine(std::u16string(u"player.exe") + std::u16string(options)));
}

TEST(WindowSetupTest, DefaultsOfAnEmptyBook) {
  const WindowSetup setup = SetupFor(u"", u"");
  EXPECT_TRUE(setup.splitter);
  EXPECT_EQ(setup.caption, u"Lumi Read");
  EXPECT_EQ(setup.hidden_seconds, 3);
  EXPECT_FALSE(setup.hide_content_at_start);
  EXPECT_EQ(setup.content_font_name, u"Calibri");
  EXPECT_EQ(setup.content_font_size, 12);
  EXPECT_FALSE(setup.focus_watch);
  EXPECT_FALSE(setup.screen_update);
}

// content=false removes the splitter only without /wine. With /wine, the book's caption,
// hidden-seconds, hide-content given as 1, screen-update and content font replace the defaults,
// and focus_watch is on.
TEST(WindowSetupTest, BookWithoutContentsShowsThePageAloneUnlessWine) {
  EXPECT_FALSE(SetupFor(u"content=false\r\n", u"").splitter);
  EXPECT_TRUE(SetupFor(u"content=false\r\n", u" /wine").splitter);
  const WindowSetup setup = SetupFor(
      u"caption=Азбука\r\nhidden-seconds=5\r\nhide-content=1\r\nscreen-update=true\r\n"
      u"content-font-name=system\r\ncontent-font-size=10\r\n",
      u" /wine");
  EXPECT_EQ(setup.caption, u"Азбука");
  EXPECT_EQ(setup.hidden_seconds, 5);
  EXPECT_TRUE(setup.hide_content_at_start);
  EXPECT_EQ(setup.content_font_name, u"system");
  EXPECT_EQ(setup.content_font_size, 10);
  EXPECT_TRUE(setup.focus_watch);
  EXPECT_TRUE(setup.screen_update);
}

// Only the last Select before Take counts, so three quick selections yield the string. Take
// empties the slot, and an empty slot gives nullopt.
TEST(WindowTimersTest, QuickSelectionsCountOnce) {
  DeferredSelection<std::variant<int, std::string>> selection;
  EXPECT_FALSE(selection.Take().has_value());
  EXPECT_EQ(kDeferredSelectionMs, 100);
  selection.Select(1);
  selection.Select(2);
  selection.Select(std::string("answer"));
  auto pending = selection.Take();
  ASSERT_TRUE(pending.has_value());
  EXPECT_EQ(*pending, (std::variant<int, std::string>(std::string("answer"))));
  EXPECT_FALSE(selection.Take().has_value());
}

}  // namespace
}  // namespace lumiread
