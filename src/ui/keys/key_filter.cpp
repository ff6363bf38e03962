/*
 * Decides what becomes of a key on a movie page, and whether Tab, Backtab or Escape move the
 * focus, from the page's key settings and where the focus lies. The window reads the settings with
 * PageKeySettingsFrom and then calls FilterKey and DecideFocusKey for each key event; neither
 * function keeps any state.
 */
#include "ui/keys/key_filter.h"

#include "app/settings_store.h"

namespace lumiread {
namespace {

// Keys that type something into a movie, judged by the key as pressed.
bool IsTypingKey(int key) {
  // This is checked on the key as pressed, before Enter is remapped, so 13 matches here even when
  // the key delivered is 7.
  return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || (key >= 186 && key <= 192) ||
         (key >= 219 && key <= 222) || key == kVirtualKeyEnter || key == ' ';
}

}  // namespace

PageKeySettings PageKeySettingsFrom(const SettingsStore& page_settings) {
  return {page_settings.GetBool(u"base-swf", false), page_settings.GetBool(u"remap-enter", true),
          page_settings.GetBool(u"swf-focus", true)};
}

KeyDecision FilterKey(int virtual_key, const PageKeySettings& page, bool movie_has_focus) {
  KeyDecision decision{virtual_key, false};
  if (!page.base_swf) return decision;
  // On a movie page, Enter is remapped first. A key is redirected only when swf-focus is on, the
  // key types something and the movie lacks the focus. For example, 'A' (65) pressed with the
  // focus outside the movie gives {65, true}.
  if (page.remap_enter && virtual_key == kVirtualKeyEnter) decision.key = kMovieEnterKey;
  decision.redirect_to_movie = page.swf_focus && IsTypingKey(virtual_key) && !movie_has_focus;
  return decision;
}

FocusMove DecideFocusKey(FocusKey key, bool ctrl_or_alt, FocusPlace place, bool contents_shown) {
  if (ctrl_or_alt || place == FocusPlace::kElsewhere) return FocusMove::kNone;
  switch (key) {
    case FocusKey::kTab:
      return place == FocusPlace::kMovie ? FocusMove::kNextOutsideMovie : FocusMove::kNone;
    case FocusKey::kBacktab:
      return place == FocusPlace::kMovie ? FocusMove::kPreviousOutsideMovie : FocusMove::kNone;
    case FocusKey::kEscape:
      return contents_shown ? FocusMove::kContents : FocusMove::kNone;
  }
  return FocusMove::kNone;
}

}  // namespace lumiread
