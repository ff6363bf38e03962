// The reader's font level: the zoom of pages and the contents tree, and the level kept in the
// user's settings.
#pragma once

namespace lumiread {

class SettingsStore;

// The zoom at a font level, in percent: 80, 90, 100, 115, 130 for levels 1 ... 5; a level
// outside 1 ... 5 counts as 3.
int FontZoomPercent(int level);
// The stored font level (UserConfig "font-level"), 3 when missing or out of range.
int StoredFontLevel(const SettingsStore& user_config);

}  // namespace lumiread
