// The flashvars the player gives a page movie on top of those written in the page's markup.
#pragma once

#include <string>
#include <string_view>

#include "app/settings_store.h"

namespace lumiread {

// The screen mode for touch tables and boards: mode = UserConfig "sensor-type" (default 1) when
// BookInfo "sensor-switch" (default true) is set, else BookInfo "sensor-type" (default 0). Mode 0
// gives "screensplit=0&screentable=0&alphaBt=1", 1 "screensplit=1&screentable=1&alphaBt=" + alpha,
// 2 "screensplit=1&screentable=0&alphaBt=" + alpha (alpha = BookInfo "sensor-alpha-bt", default
// "0.25"), any other mode nothing.
std::string SensorFlashvars(const SettingsStore& book_info, const SettingsStore& user_config);

struct MovieFlashvarsParts {
  bool keyboard = true;  // the command line allows the keyboard ("nokb" absent)
  std::u16string_view session;
  std::u16string_view stored_info;
  std::string_view sensor;  // SensorFlashvars
  std::string_view markup;  // the page movie object's flashvars
};

// "bAllowUrl=true&", "bKb=true&" with the keyboard, session + "&" and stored info + "&" when not
// empty (both in windows-1251), the sensor part, "&" and the markup's flashvars.
std::string ComposeMovieFlashvars(const MovieFlashvarsParts& parts);

}  // namespace lumiread
