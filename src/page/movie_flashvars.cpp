#include "page/movie_flashvars.h"

#include "text/text_codec.h"

namespace lumiread {

std::string SensorFlashvars(const SettingsStore& bookInfo, const SettingsStore& userConfig) {
  const std::string alpha = bookInfo.GetNarrow(u"sensor-alpha-bt", "0.25");
  const int mode = bookInfo.GetBool(u"sensor-switch", true) ? userConfig.GetInt(u"sensor-type", 1)
                                                            : bookInfo.GetInt(u"sensor-type", 0);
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
  if (!parts.session.empty()) (flashvars += Utf16ToCp1251(parts.session)) += '&';
  if (!parts.storedInfo.empty()) (flashvars += Utf16ToCp1251(parts.storedInfo)) += '&';
  ((flashvars += parts.sensor) += '&') += parts.markup;
  return flashvars;
}

}  // namespace lumiread
