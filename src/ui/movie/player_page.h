// The page a movie stage shows: a player for each of its windows, kept for their later movies.
#pragma once

#include <QString>
#include <QUrl>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumiread {

struct PlayerPageMovie {
  QUrl movie;                          // the SWF
  QUrl base;                           // the folder its relative requests resolve against
  std::string_view flashvars;          // "a=1&b=2" as page assembly composes them (ReadFlashvars)
  bool silent = false;                 // the movie cannot make a sound (MayMakeSound)
  std::optional<uint32_t> background;  // 0xRRGGBB: what its stage shows (MovieBackground)
};

// The options the page's lumireadPlay(options) takes for movie: JSON, safe inside a script
// element.
std::string PlayerOptions(const PlayerPageMovie& movie);

// A script argument for text: a JavaScript expression of the string, safe inside a script element.
QString PlayerText(const QString& text);

// The page's HTML (UTF-8), black and empty. Its scripts, by window number:
// lumireadPlace(number, x, y, width, height, shown) places a window (width -1: the whole page);
// lumireadPlay(number, options) ends the window's running movie and plays another (the last
// frame of the one before, or the new movie's background, showing until its first frame);
// lumireadStop(number) ends it; lumireadFocus(number) gives it the keyboard;
// lumireadMaySound(number) tells that the window's movie asked for a file that can make a sound;
// lumireadSay(number, text) shows text where the movie would be, until a movie shows;
// lumireadPrepare() has the player compiled before the first movie. A player plays at once with
// sound, letterboxed, without splash screen, unmute overlay or context menu, and may navigate the
// page (the movie's getURL).
std::string PlayerPageHtml();

}  // namespace lumiread
