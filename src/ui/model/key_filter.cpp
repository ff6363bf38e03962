/*
 * Decides how a key pressed on a page is passed on: Enter may be swapped for the movie's Enter
 * key, and typing keys may be redirected to the movie.
 */
#include "ui/model/key_filter.h"

#include "app/settings_store.h"

namespace lumiread {
namespace {

// Keys that type something into a movie, judged by the key as pressed.
bool IsTypingKey(int key) {
  return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || (key >= 186 && key <= 192) ||
         (key >= 219 && key <= 222) || key == kVirtualKeyEnter || key == ' ';
}

}  // namespace

PageKeySettings PageKeySettingsFrom(const SettingsStore& pageSettings) {
  return {pageSettings.GetBool(u"base-swf", false), pageSettings.GetBool(u"remap-enter", true),
          pageSettings.GetBool(u"swf-focus", true)};
}

KeyDecision FilterKey(int virtualKey, const PageKeySettings& page, bool hasPageView, bool movieHasFocus) {
  KeyDecision decision{virtualKey, false};
  // Without a page view or the base-swf setting, the key passes unchanged.
  if (!hasPageView || !page.baseSwf) return decision;
  if (page.remapEnter && virtualKey == kVirtualKeyEnter) decision.key = kMovieEnterKey;
  // Typing is judged on the key as pressed, so Enter still counts after remapping; there is no
  // redirect while the movie has focus.
  decision.redirectToMovie = page.swfFocus && IsTypingKey(virtualKey) && !movieHasFocus;
  return decision;
}

}  // namespace lumiread
