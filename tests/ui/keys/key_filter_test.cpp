// Keys on movie pages: Enter as the page expects it, typing keys to the page movie.
#include "ui/keys/key_filter.h"

#include <gtest/gtest.h>

#include "app/settings_store.h"

namespace lumiread {
namespace {

TEST(KeyFilterTest, EnterAndTypingKeysOnMoviePages) {
  // The case names show what the three flags do. With the first off, the page is an HTML page.
  // With the second off, Enter is not remapped. With the third off, keys are not redirected to the
  // movie.
  const PageKeySettings movie{true, true, true};
  struct Case {
    const char* name;
    int key;
    PageKeySettings page;
    bool movie_focused;
    // The expected decision pairs the key to pass on with whether it goes to the movie. For
    // example, Enter (13) becomes 7 on a remapping page, and goes to the movie only while the
    // movie does not already have focus.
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
  // The typing range is probed at its edges. 186 and 192 reach the movie but 193 does not, so any
  // change to the range shows up here. Arrows and F1 stay with the page.
  for (const Case& c : cases) EXPECT_EQ(FilterKey(c.key, c.page, c.movie_focused), c.decision) << c.name;
}

TEST(KeyFilterTest, KeysThatLeaveAMovieOrThePage) {
  using enum FocusKey;
  using enum FocusPlace;
  using enum FocusMove;
  // Tab and Backtab leave only a movie, and only without Ctrl or Alt. Escape moves to the contents
  // from a movie or the page, but not when the contents are hidden, from elsewhere, or with a
  // modifier.
  struct Case {
    const char* name;
    FocusKey key;
    bool ctrl_or_alt;
    FocusPlace place;
    bool contents_shown;
    FocusMove move;
  } cases[] = {
      {"tab leaves a movie", kTab, false, kMovie, true, kNextOutsideMovie},
      {"backtab leaves a movie", kBacktab, false, kMovie, false, kPreviousOutsideMovie},
      {"tab on the page is the page's", kTab, false, kPage, true, kNone},
      {"ctrl+tab stays", kTab, true, kMovie, true, kNone},
      {"escape from a movie", kEscape, false, kMovie, true, kContents},
      {"escape from the page", kEscape, false, kPage, true, kContents},
      {"escape with the contents hidden", kEscape, false, kMovie, false, kNone},
      {"escape elsewhere", kEscape, false, kElsewhere, true, kNone},
      {"alt+escape", kEscape, true, kPage, true, kNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecideFocusKey(c.key, c.ctrl_or_alt, c.place, c.contents_shown), c.move) << c.name;
}

TEST(KeyFilterTest, SettingsFromThePage) {
  SettingsStore page;
  const PageKeySettings defaults = PageKeySettingsFrom(page);
  EXPECT_FALSE(defaults.base_swf);
  EXPECT_TRUE(defaults.remap_enter);
  EXPECT_TRUE(defaults.swf_focus);
  // An empty store gives the defaults. Here "true" turns a flag on, while both "false" and "0"
  // turn one off, with CRLF line ends between the settings.
  page.Parse(u"base-swf=true\r\nremap-enter=false\r\nswf-focus=0\r\n");
  const PageKeySettings set = PageKeySettingsFrom(page);
  EXPECT_TRUE(set.base_swf);
  EXPECT_FALSE(set.remap_enter);
  EXPECT_FALSE(set.swf_focus);
}

}  // namespace
}  // namespace lumiread
