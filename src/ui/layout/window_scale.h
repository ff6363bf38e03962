// How much larger the whole window is drawn: the adults' choice ("Масштаб" in their settings,
// kept in the user's settings of this machine), or automatic: from the screen's pixel size and
// physical size and how far the child stands from it (a board: the input surface is a board or
// wall, or the screen is wider than 1.5 m). A desktop already set up for its screen (its own scale
// or DPI) is taken as it is: the screen's pixels here are the desktop's.
#pragma once

#include "ui/geometry/geometry.h"

namespace lumiread {

class SettingsStore;

struct ScreenFacts {
  Size pixels;          // the screen's size in the desktop's pixels
  double width_mm = 0;  // its physical size as the display reports it (0: not known)
  double height_mm = 0;
};

// UserConfig "window-scale": the adults' choice (kScaleChoices: 0 automatic, else a percentage);
// anything else counts as automatic.
int StoredScaleChoice(const SettingsStore& user_config);
void StoreScaleChoice(SettingsStore& user_config, int choice);

// The scale in percent for a choice: the choice itself, or AutomaticScalePercent.
int ScalePercent(int choice, const ScreenFacts& screen, bool board_surface);

// The automatic scale: text of the desktop's usual size as large to the eye as on a desktop
// monitor at a desk (0.26 mm a pixel, 60 cm away), a board seen from 1.8 m; the largest offered
// scale up to that (a tenth over counts), never below 100 %, and never so large that the window
// has less room than 1024 × 700 pixels of its own. A physical size that is not plausible (under
// 0.1 or over 3 mm a pixel: projectors and televisions often report their aspect only) counts as
// a desktop monitor's.
int AutomaticScalePercent(const ScreenFacts& screen, bool board_surface);

}  // namespace lumiread
