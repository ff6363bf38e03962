// The page a movie window shows: the movie player filling the window, started with one movie.
#pragma once

#include <QUrl>
#include <string>
#include <string_view>

namespace lumiread {

struct PlayerPageMovie {
  QUrl movie;                  // the SWF
  QUrl base;                   // the folder its relative requests resolve against
  std::string_view flashvars;  // "a=1&b=2", values percent-encoded or UTF-8
};

// The page's HTML (UTF-8). The player plays at once with sound, letterboxed, without splash
// screen, unmute overlay or context menu, and may navigate the page (the movie's getURL).
std::string PlayerPageHtml(const PlayerPageMovie& movie);

}  // namespace lumiread
