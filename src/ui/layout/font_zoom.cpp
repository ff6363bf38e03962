/*
 * Maps font levels 1 to 5 to zoom percentages and reads the stored level; any level outside 1 to 5
 * counts as level 3.
 */
#include "ui/layout/font_zoom.h"

#include <array>
#include <cstddef>

#include "app/settings_store.h"

namespace lumiread {

int FontZoomPercent(int level) {
  constexpr std::array<int, 5> kZoom = {80, 90, 100, 115, 130};
  // Level 4 reads kZoom[3], which is 115.
  return level >= 1 && level <= 5 ? kZoom[static_cast<size_t>(level - 1)] : 100;
}

int StoredFontLevel(const SettingsStore& user_config) {
  const int level = user_config.GetInt(u"font-level", 3);
  return level >= 1 && level <= 5 ? level : 3;
}

}  // namespace lumiread
