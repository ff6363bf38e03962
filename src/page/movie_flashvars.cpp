/*
 * Builds the flashvars query string of a page's movie. SensorFlashvars picks the sensor part from
 * the book's and the user's settings, and ComposeMovieFlashvars joins it with the other parts in a
 * fixed order.
 */
#include "page/movie_flashvars.h"

#include "text/text_codec.h"

namespace lumiread {

std::string SensorFlashvars(const SettingsStore& book_info, const SettingsStore& user_config) {
  const std::string alpha = book_info.GetNarrow(u"sensor-alpha-bt", "0.25");
  // With the book's sensor-switch on (the default) the user's sensor-type decides, defaulting to
  // 1; otherwise the book's own, defaulting to 0. Modes other than 0, 1 and 2 give an empty part.
  const int mode = book_info.GetBool(u"sensor-switch", true) ? user_config.GetInt(u"sensor-type", 1)
                                                             : book_info.GetInt(u"sensor-type", 0);
  switch (mode) {
    case 0:
      return "screensplit=0&screentable=0&alphaBt=1";
    case 1:
      return "screensplit=1&screentable=1&alphaBt=" + alpha;
    case 2:
      return "screensplit=1&screentable=0&alphaBt=" + alpha;
    default:
      return {};
  }
}

std::string ComposeMovieFlashvars(const MovieFlashvarsParts& parts) {
  std::string flashvars = "bAllowUrl=true&";
  if (parts.keyboard) flashvars += "bKb=true&";
  // With keyboard on and session and stored info both empty, the result is
  // "bAllowUrl=true&bKb=true&" + sensor + "&" + markup.
  if (!parts.session.empty()) (flashvars += Utf16ToCp1251(parts.session)) += '&';
  if (!parts.stored_info.empty()) (flashvars += Utf16ToCp1251(parts.stored_info)) += '&';
  ((flashvars += parts.sensor) += '&') += parts.markup;
  return flashvars;
}

}  // namespace lumiread
