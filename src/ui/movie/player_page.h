// The page a movie window shows: the movie player filling the window, started with one movie
// and kept for the window's later movies.
#pragma once

#include <QUrl>
#include <string>
#include <string_view>

namespace lumiread {

struct PlayerPageMovie {
  QUrl movie;                  // the SWF
  QUrl base;                   // the folder its relative requests resolve against
  std::string_view flashvars;  // "a=1&b=2" as page assembly composes them (ReadFlashvars)
};

// The options the page's lumireadPlay(options) takes for movie: JSON, safe inside a script
// element.
std::string PlayerOptions(const PlayerPageMovie& movie);

// The page's HTML (UTF-8), playing movie at once. It stays for later movies: script
// lumireadPlay(options) ends the running movie and plays another, lumireadStop() ends it. The
// player plays at once with sound, letterboxed, without splash screen, unmute overlay or
// context menu, and may navigate the page (the movie's getURL).
std::string PlayerPageHtml(const PlayerPageMovie& movie);

}  // namespace lumiread
