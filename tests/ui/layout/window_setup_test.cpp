// The main window's other decisions: what it builds at creation, its timers, deferred
// selections, the hidden menu, the contents font and the key filter.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/command_line.h"
#include "app/settings_store.h"
#include "ui/model/content_font.h"
#include "ui/model/key_filter.h"
#include "ui/model/window_setup.h"
#include "ui/model/window_timers.h"

namespace lumiread {
namespace {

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

TEST(ContentFontTest, FaceAndSizeFactor) {
  struct Case {
    int height;
    std::u16string_view face;
    int factor;
    ContentFont font;
  } cases[] = {
      {16, u"Calibri", 12, {u"Calibri", 24}},  // eighths
      {16, u"", 12, {std::nullopt, 17}},       // elevenths, face kept
      {16, u"System", 11, {std::nullopt, 16}},
      {16, u"SYSTEM", 22, {std::nullopt, 32}},
      {16, u"Arial", 0, {u"Arial", 16}},
      {16, u"Arial", -8, {u"Arial", 16}},  // a negative factor keeps the height
      {16, u"Arial", 1, {u"Arial", 2}},
      {3, u"Arial", 1, {u"Arial", 1}},  // never below one pixel
      {16, u"Arial", INT_MAX, {u"Arial", INT_MAX}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecideContentFont(c.height, c.face, c.factor), c.font)
        << std::string(c.face.begin(), c.face.end()) << c.factor;
  }
}

TEST(KeyFilterTest, EnterAndTypingKeysOnMoviePages) {
  const PageKeySettings movie{true, true, true};
  struct Case {
    const char* name;
    int key;
    PageKeySettings page;
    bool movie_focused;
    KeyDecision decision;
  } cases[] = {
      {"enter remapped and redirected", 13, movie, false, {7, true}},
      {"enter remapped, movie focused", 13, movie, true, {7, false}},
      {"enter not remapped", 13, {true, false, true}, false, {13, true}},
      {"letter", 'Q', movie, false, {'Q', true}},
      {"digit", '0', movie, false, {'0', true}},
      {"space", 32, movie, false, {32, true}},
      {"punctuation 186", 186, movie, false, {186, true}},
      {"punctuation 192", 192, movie, false, {192, true}},
      {"punctuation 219", 219, movie, false, {219, true}},
      {"punctuation 222", 222, movie, false, {222, true}},
      {"193 is not typing", 193, movie, false, {193, false}},
      {"arrow", 37, movie, false, {37, false}},
      {"F1", 112, movie, false, {112, false}},
      {"no focus redirection", 'Q', {true, true, false}, false, {'Q', false}},
      {"HTML page", 13, {false, true, true}, false, {13, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(FilterKey(c.key, c.page, c.movie_focused), c.decision) << c.name;
}

TEST(KeyFilterTest, SettingsFromThePage) {
  SettingsStore page;
  const PageKeySettings defaults = PageKeySettingsFrom(page);
  EXPECT_FALSE(defaults.base_swf);
  EXPECT_TRUE(defaults.remap_enter);
  EXPECT_TRUE(defaults.swf_focus);
  page.Parse(u"base-swf=true\r\nremap-enter=false\r\nswf-focus=0\r\n");
  const PageKeySettings set = PageKeySettingsFrom(page);
  EXPECT_TRUE(set.base_swf);
  EXPECT_FALSE(set.remap_enter);
  EXPECT_FALSE(set.swf_focus);
}

}  // namespace
}  // namespace lumiread
