// Keys pressed on a movie page, before the window dispatches them: Enter reaches movies
// as key code 7, and typing keys go to the page movie even when it lacks the focus; and the
// keys that take the focus out of a movie or the page.
// Key codes are the virtual-key codes movies expect (digits and letters as their ASCII
// upper-case codes, Enter 13, Space 32, punctuation 186-192 and 219-222); the window
// translates its toolkit's key codes into them.
#pragma once

namespace lumiread {

class SettingsStore;

inline constexpr int kVirtualKeyEnter = 13;
inline constexpr int kMovieEnterKey = 7;

struct PageKeySettings {
  bool base_swf = false;    // "base-swf": the page is a movie page
  bool remap_enter = true;  // "remap-enter"
  bool swf_focus = true;    // "swf-focus"
};

// The keys above from the current page's "PageConfig.txt" settings.
PageKeySettings PageKeySettingsFrom(const SettingsStore& page_settings);

struct KeyDecision {
  int key = 0;                     // the key code to deliver
  bool redirect_to_movie = false;  // focus the page movie, post the key there, drop this one
  friend bool operator==(const KeyDecision&, const KeyDecision&) = default;
};

// For key-down and key-up messages only. On a page that is not a movie page the key passes
// unchanged.
KeyDecision FilterKey(int virtual_key, const PageKeySettings& page, bool movie_has_focus);

// The keys that move the focus between the window's parts: a movie keeps every key it is given,
// Tab included, so the window takes these before it.
enum class FocusKey { kTab, kBacktab, kEscape };
enum class FocusPlace { kMovie, kPage, kElsewhere };  // where the focus is: a movie, the page browser
enum class FocusMove { kNone, kNextOutsideMovie, kPreviousOutsideMovie, kContents };

// Tab and Shift+Tab (Backtab) leave a movie to the next or previous part of the window; Escape in a
// movie or on the page gives the focus to the contents tree while it shows. Keys held with Ctrl
// or Alt, and every other place, leave the key to whoever has the focus.
FocusMove DecideFocusKey(FocusKey key, bool ctrl_or_alt, FocusPlace place, bool contents_shown);

}  // namespace lumiread
