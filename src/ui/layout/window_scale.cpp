/*
 * Works out the window scale in percent, either from the adults' stored choice or from the
 * screen's measured pixel size and viewing distance, and checks stored choices against
 * kScaleChoices. The automatic scale takes the largest offered percentage that both the wanted
 * enlargement and the screen's room allow, starting from 100.
 */
#include "ui/layout/window_scale.h"

#include <algorithm>

#include "app/settings_store.h"
#include "ui/kiosk/kiosk_rules.h"

namespace lumiread {
namespace {

constexpr char16_t kScaleKey[] = u"window-scale";
// A desktop monitor at its usual scale: 96 pixels an inch.
constexpr double kDesktopPixelMm = 25.4 / 96;
constexpr double kDeskDistanceM = 0.6;
constexpr double kBoardDistanceM = 1.8;
constexpr double kBoardWidthMm = 1500;
constexpr double kLeastPixelMm = 0.1;
constexpr double kLargestPixelMm = 3.0;
// The room a page needs, in the window's own pixels.
constexpr Size kLeastRoom{1024, 700};

bool Offered(int choice) {
  return std::find(kScaleChoices.begin(), kScaleChoices.end(), choice) != kScaleChoices.end();
}

}  // namespace

int StoredScaleChoice(const SettingsStore& user_config) {
  const int choice = user_config.GetInt(kScaleKey, kAutomaticScale);
  return Offered(choice) ? choice : kAutomaticScale;
}

void StoreScaleChoice(SettingsStore& user_config, int choice) {
  user_config.SetInt(kScaleKey, Offered(choice) ? choice : kAutomaticScale);
}

int ScalePercent(int choice, const ScreenFacts& screen, bool board_surface) {
  return choice != kAutomaticScale && Offered(choice) ? choice : AutomaticScalePercent(screen, board_surface);
}

int AutomaticScalePercent(const ScreenFacts& screen, bool board_surface) {
  double pixel_mm = kDesktopPixelMm;
  if (screen.pixels.width > 0 && screen.pixels.height > 0 && screen.width_mm > 0 && screen.height_mm > 0) {
    // For example, 527 × 296 mm at 1920 × 1080 gives (0.2745 + 0.2741) / 2, about 0.274 mm a
    // pixel.
    const double measured =
        (screen.width_mm / screen.pixels.width + screen.height_mm / screen.pixels.height) / 2;
    if (measured >= kLeastPixelMm && measured <= kLargestPixelMm) pixel_mm = measured;
  }
  const bool board = board_surface || screen.width_mm > kBoardWidthMm;
  // With that pixel size at a desk, wanted is 0.2646 / 0.274, about 0.97; a board multiplies it by
  // 3.
  const double wanted =
      kDesktopPixelMm / pixel_mm * (board ? kBoardDistanceM : kDeskDistanceM) / kDeskDistanceM;
  // At 1920 × 1080 the room is min(1.875, 1.543), which caps the scale at 154 %.
  const double room = screen.pixels.width > 0 && screen.pixels.height > 0
                          ? std::min(double(screen.pixels.width) / kLeastRoom.width,
                                     double(screen.pixels.height) / kLeastRoom.height)
                          : 1.0;
  int percent = 100;
  for (const int choice : kScaleChoices) {
    if (choice == kAutomaticScale) continue;
    // A choice may exceed the wanted enlargement by up to 10 %, but never the room.
    if (choice <= wanted * 110 && choice <= room * 100) percent = std::max(percent, choice);
  }
  return percent;
}

}  // namespace lumiread
